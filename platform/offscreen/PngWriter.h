// Writing frames as PNG files with libpng. The same pixels always give the
// same bytes (no time stamp or other varying chunk).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// rgba: width × height pixels of 4 bytes, bottom row first (OpenGL's order).
// The file is RGB, top row first.
bool WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba);

// The current context's framebuffer, width × height from the lower left
// corner, as a PNG file.
bool WriteFramebufferPng(const std::string& path, int width, int height);
