#include "examples/picture.h"

#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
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

namespace {

[[noreturn]] void cannot(const char* verb, const std::string& path, const std::string& reason) {
  throw std::runtime_error(std::string("cannot ") + verb + " " + path + ": " + reason);
}

struct Close {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, Close>;

// The whole file, which may also be a pipe.
std::vector<png_byte> contents(const std::string& path) {
  const File file(std::fopen(path.c_str(), "rb"));
  if (!file) cannot("read", path, std::strerror(errno));
  std::vector<png_byte> bytes;
  png_byte block[1 << 16];
  while (const std::size_t count = std::fread(block, 1, sizeof block, file.get())) {
    bytes.insert(bytes.end(), block, block + count);
  }
  if (std::ferror(file.get())) {
    cannot("read", path, errno == EISDIR ? "it is a directory" : std::strerror(errno));
  }
  return bytes;
}

// The most pixels that we load: a header may claim far more memory than the machine has.
constexpr std::uint64_t max_pixels = std::uint64_t(1) << 28;  // 256 MiB, such as 16384 x 16384

// Writes a whole PNG file to an open descriptor, and closes it. Gives the reason if it fails.
std::string write_png(const Picture& picture, int descriptor) {
  // mkstemp makes a file for its owner alone; give it the permissions of any new file.
  const mode_t mask = umask(0);
  umask(mask);
  std::FILE* file = fchmod(descriptor, 0666 & ~mask) == 0 ? fdopen(descriptor, "wb") : nullptr;
  if (!file) {
    std::string reason = std::strerror(errno);
    close(descriptor);
    return reason;
  }
  png_image png = {};
  png.version = PNG_IMAGE_VERSION;
  png.width = picture.width;
  png.height = picture.height;
  png.format = PNG_FORMAT_GRAY;
  errno = 0;
  std::string reason;
  if (!png_image_write_to_stdio(&png, file, 0, picture.texels.data(), 0, nullptr)) {
    reason = errno ? std::strerror(errno) : png.message;
  }
  if (std::fclose(file) != 0 && reason.empty()) reason = std::strerror(errno);
  return reason;
}

}  // namespace

Picture load_png(const std::string& path) {
  std::vector<png_byte> bytes = contents(path);
  if (bytes.empty()) cannot("read", path, "it is empty");
  if (png_sig_cmp(bytes.data(), 0, std::min<std::size_t>(bytes.size(), 8)) != 0) {
    cannot("read", path, "it is not a PNG file");
  }
  // libpng reads through a stream in memory, whose end then tells a file that was cut short from
  // one that is damaged.
  const File stream(fmemopen(bytes.data(), bytes.size(), "rb"));
  if (!stream) cannot("read", path, std::strerror(errno));

  png_image png = {};
  png.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_stdio(&png, stream.get())) {
    if (std::uint64_t(png.width) * png.height > max_pixels) {
      png_image_free(&png);
      cannot("read", path,
             std::to_string(png.width) + " x " + std::to_string(png.height) +
                 " pixels is more than the " + std::to_string(max_pixels) +
                 " that this example loads");
    }
    png.format = PNG_FORMAT_GRAY;
    Picture picture(int(png.width), int(png.height));
    if (png_image_finish_read(&png, nullptr, picture.texels.data(), 0, nullptr)) return picture;
  }
  cannot("read", path, std::feof(stream.get()) ? "it is cut short" : png.message);
}

// Writes beside `path`, and renames the file into place once it is whole and closed: a failure
// leaves no partial file, and any earlier one as it was.
void save_png(const Picture& picture, const std::string& path) {
  std::string temporary = path + ".XXXXXX";
  const int descriptor = mkstemp(temporary.data());
  if (descriptor < 0) cannot("write", path, std::strerror(errno));
  std::string reason = write_png(picture, descriptor);
  if (reason.empty() && std::rename(temporary.c_str(), path.c_str()) == 0) return;
  if (reason.empty()) reason = std::strerror(errno);
  std::remove(temporary.c_str());
  cannot("write", path, reason);
}
