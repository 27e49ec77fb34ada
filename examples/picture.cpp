#include "examples/picture.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

Picture test_pattern() {
  // clang-format off
  constexpr const char* rows[] = {"            ",
                                  "            ",
                                  "  #######   ",
                                  "  ########  ",
                                  "  ##    ##  ",
                                  "  ########  ",
                                  "  #######   ",
                                  "  ##        ",
                                  "  ##     #  ",
                                  "  ##    # # ",
                                  "         #  ",
                                  "            "};
  // clang-format on
  Picture picture(12, 12);
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      const int background = 40 + 5 * (x + y) + 24 * ((x / 2 + y / 2) % 2);
      picture.texels[y * picture.width + x] = rows[y][x] == '#' ? 220 : background;
    }
  }
  return picture;
}

// The most pixels that we load: a header may claim far more memory than the machine has.
constexpr std::uint64_t max_pixels = std::uint64_t(1) << 28;  // 256 MiB, such as 16384 x 16384

Picture load_png(const std::string& path) {
  png_image png = {};
  png.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&png, path.c_str())) {
    if (std::uint64_t(png.width) * png.height > max_pixels) {
      png_image_free(&png);
      throw std::runtime_error("cannot read " + path + ": " + std::to_string(png.width) + " x " +
                               std::to_string(png.height) + " pixels is more than the " +
                               std::to_string(max_pixels) + " that this example loads");
    }
    png.format = PNG_FORMAT_GRAY;
    Picture picture(int(png.width), int(png.height));
    if (png_image_finish_read(&png, nullptr, picture.texels.data(), 0, nullptr)) return picture;
  }
  throw std::runtime_error("cannot read " + path + ": " + png.message);
}

void save_png(const Picture& picture, const std::string& path) {
  png_image png = {};
  png.version = PNG_IMAGE_VERSION;
  png.width = picture.width;
  png.height = picture.height;
  png.format = PNG_FORMAT_GRAY;

  std::FILE* file = std::fopen(path.c_str(), "wb");
  bool saved = file && png_image_write_to_stdio(&png, file, 0, picture.texels.data(), 0, nullptr);
  if (file && std::fclose(file) != 0) saved = false;
  if (!saved) throw std::runtime_error("cannot write " + path + ": " + std::strerror(errno));
}
