# kelvrane_windows_resources(<target> <file name> <description>): on Windows, gives the program
# the version resource (version, maker, product, description), the program's icon and a
# manifest. Elsewhere it does nothing. packaging/windows/kelvrane.ico is the program's own artwork,
# written by a Linux build's icon writer:
#   build/packaging/kelvrane_icon_writer --ico packaging/windows/kelvrane.ico 16 24 32 48 64 256
function(kelvrane_windows_resources target file_name description)
  if(NOT WIN32)
    return()
  endif()
  set(KELVRANE_RC_FILE_NAME "${file_name}")
  set(KELVRANE_RC_DESCRIPTION "${description}")
  set(KELVRANE_RC_ICON "${PROJECT_SOURCE_DIR}/packaging/windows/kelvrane.ico")
  set(KELVRANE_RC_MANIFEST "${PROJECT_SOURCE_DIR}/packaging/windows/kelvrane.manifest")
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources.rc)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/resources.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
  set_property(SOURCE ${rc} APPEND PROPERTY OBJECT_DEPENDS ${KELVRANE_RC_ICON}
                                                           ${KELVRANE_RC_MANIFEST})
endfunction()
