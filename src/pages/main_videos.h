// The main videos (主图视频) that an item page names: whole .mp4 addresses on a marketplace's
// video host, written out in the page, in a <video src="…"> element, or as a "videoUrl" value
// (or inside "videoUrls") of the page's JSON next to its "videoId".
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "base/types.h"

namespace kelvrane {

struct MainVideos {
  // Each distinct video once, in the order the page first names it; one video is one
  // "<videoId>.mp4" whatever its quality or the element that names it.
  std::vector<Text> addresses;
  // The "videoId" values that no address names, each once, in page order.
  std::vector<Text> idsWithoutAddress;
};

// The name that makes a video one: the last part of its path, percent-decoded, in lower case.
// Nothing when the address is no http(s) or protocol-relative .mp4 address, or when that name
// carries a path of its own ("/", "\\", ":", "." or "..").
std::optional<Text> VideoName(std::string_view address);

// The main videos of a page; protocol-relative addresses take `scheme` (that of the item
// address). A JSON value that never ends gives nothing.
MainVideos MainVideosOf(std::string_view pageText, std::string_view scheme);

// How many first bytes of a body tell whether it starts as a video (StartsLikeVideo).
inline constexpr std::size_t kVideoStartBytes = 8;

// Whether the first kVideoStartBytes bytes of a body (or the whole of a shorter one) are those
// of an MP4 file: "ftyp" at offset 4.
bool StartsLikeVideo(std::string_view firstBytes);

// Whether an answer's body is a video: its Content-Type names no text (text/…, HTML, JSON, XML,
// script) and its bytes start as an MP4 file's do (StartsLikeVideo).
bool IsVideoBody(std::string_view contentType, std::string_view body);

}  // namespace kelvrane
