// Decoded images of the open pack, kept while some share group still lacks
// their texture: contexts that cannot share objects (views on different X
// screens) each upload their own copy, but the image is decoded only once.
#pragma once

#include "resources/ImageDecode.h"

#include <memory>

// The decoded image of the entry (null when it cannot be decoded), from the
// cache or read and decoded now; false when the pack gives no data.
bool DecodedImage(const char* name, std::shared_ptr<const SImage>* image);
// Drops every image whose texture all share groups hold, and those of a pack
// no longer open.
void PruneDecodedImages();
// Images kept now.
size_t DecodedImagesKept();
