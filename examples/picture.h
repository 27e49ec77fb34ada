// Grey pictures in memory and in PNG files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct Picture {
  Picture(int columns, int rows, std::uint8_t grey = 0)
      : width(columns), height(rows), texels(std::size_t(columns) * rows, grey) {}

  int width, height;
  std::vector<std::uint8_t> texels;  // row after row, with no padding
};

// A small picture in which any flip, turn or repeat is easy to see.
Picture test_pattern();

// Both throw std::runtime_error with a one-line reason.
Picture load_png(const std::string& path);
void save_png(const Picture& picture, const std::string& path);
