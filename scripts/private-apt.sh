# Sourced by the Windows build scripts. A private apt that can fetch Debian source packages:
# the machine's own apt sources with every entry also as deb-src, and private list and cache
# folders, so the machine's apt set-up stays untouched and no host is named here.
#   private_apt_setup <folder>      fills the array `apt_private` with apt-get options
#   apt-get "${apt_private[@]}" source <package>
private_apt_setup() {
  local aptdir=$1 f
  mkdir -p "$aptdir/lists/partial" "$aptdir/cache/archives/partial" "$aptdir/sources"
  : >"$aptdir/sources/derived.list"
  shopt -s nullglob
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [[ -f $f ]] || continue
    # one-line form: every "deb" line once more as "deb-src"
    sed -n -E 's/^[[:space:]]*deb([[:space:]])/deb-src\1/p' "$f" >>"$aptdir/sources/derived.list"
  done
  for f in /etc/apt/sources.list.d/*.sources; do
    # deb822 form: every stanza also of type deb-src
    sed -E 's/^Types:.*$/Types: deb deb-src/' "$f" >"$aptdir/sources/$(basename "$f")"
  done
  shopt -u nullglob
  apt_private=(
    -o Dir::Etc::SourceList="$aptdir/sources/derived.list"
    -o Dir::Etc::SourceParts="$aptdir/sources"
    -o Dir::State::Lists="$aptdir/lists"
    -o Dir::Cache="$aptdir/cache"
    -o Dir::Cache::pkgcache="" -o Dir::Cache::srcpkgcache=""
    -o APT::Sandbox::User=root
  )
  # A source that offers no source packages must not stop the others.
  apt-get "${apt_private[@]}" -q update >"$aptdir/update.log" 2>&1 || true
}
