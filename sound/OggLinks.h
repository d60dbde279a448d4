// The later links of a chained Ogg Vorbis image, each opened on its own.
//
// Tremor's open of a seekable stream walks every link of a chain and, when a
// later link's headers fail, returns without freeing what it read of them (a
// list of serial numbers, or tens of kilobytes of codec set-up): memory lost
// inside ov_open_callbacks, out of the caller's reach. Opened as a stream
// that cannot seek, Tremor reads only the first link's headers and cleans up
// after a failure. So each later link is tried that way first, and a chain
// with a bad link is refused before the seekable open ever walks it.
#pragma once

#include <cstdint>

// False unless the image is a plain chain: every page Tremor's reader can
// find lies on the forward read, each link is its beginning-of-stream pages
// followed by pages of their serial numbers only, and every later link's
// headers open on their own.
bool OggLaterLinksOpen(const unsigned char* image, int32_t size);
