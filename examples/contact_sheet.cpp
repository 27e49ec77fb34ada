// Rotates and magnifies a picture in each address mode and with each filter, and saves the results
// side by side. Every line of every tile is one array read followed by one row write.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "examples/picture.h"
#include "host/runtime.h"

namespace {

using namespace pelmo;
using enum AddressMode;

constexpr std::array address_modes = {clamp_none, clamp, clamp_edge, clamp_repeat,
                                      clamp_mirrored_repeat};
constexpr std::array filters = {FilterMode::nearest, FilterMode::linear};

constexpr int tile_size = 176;  // a multiple of four, so a line has no pad elements
constexpr int gap = 8;
constexpr float angle = 0.35f;

ImageDescriptor describe(Picture& picture) {
  return host::describe_image(picture.texels.data(), {picture.width, picture.height},
                              picture.width);
}

// How many texels of the source fit across a tile.
float field_of_view(const ImageDescriptor& source, AddressMode mode) {
  const auto [shorter, longer] = std::minmax({source.size[0], source.size[1]});
  // With no address mode, it is up to us to stay between the outermost texel centres.
  return mode == clamp_none ? 0.7f * (shorter - 1) : 2.5f * longer;
}

void draw_tile(const host::Library& library, SamplerIndex sampler, const ImageDescriptor& source,
               const ImageDescriptor& sheet, int left, int top) {
  ReadArray* read = library.entry(FunctionTable::read_array_2d_ff, sampler).read_array;
  WriteArray* write = library.entry(FunctionTable::write_array_2d_fi).write_array;

  // One pixel to the right and one pixel down, in normalized coordinates.
  const float texels_per_pixel = field_of_view(source, sampler.address_mode) / tile_size;
  const Float4 right = Float4{std::cos(angle), std::sin(angle)} * texels_per_pixel / source.size;
  const Float4 down = Float4{-std::sin(angle), std::cos(angle)} * texels_per_pixel / source.size;

  alignas(16) float line[4 * tile_size];
  constexpr int half = tile_size / 2;
  for (int y = 0; y < tile_size; ++y) {
    const Float4 middle_of_line = 0.5f + down * float(y - half);
    read(&source, -half, tile_size, line, middle_of_line, right);
    write(&sheet, left, top + y, tile_size, line);
  }
}

Picture contact_sheet(const host::Library& library, Picture source) {
  const auto place = [](std::size_t tile) { return gap + int(tile) * (tile_size + gap); };
  Picture sheet(place(address_modes.size()), place(filters.size()), 255);

  for (std::size_t row = 0; row < filters.size(); ++row) {
    for (std::size_t column = 0; column < address_modes.size(); ++column) {
      const SamplerIndex sampler = {.address_mode = address_modes[column],
                                    .normalized_coords = true,
                                    .filter_mode = filters[row]};
      draw_tile(library, sampler, describe(source), describe(sheet), place(column), place(row));
    }
  }
  return sheet;
}

// A command line that asks for something we cannot do.
struct WrongUsage : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct Options {
  std::optional<std::string> input;  // or the test pattern
  std::optional<std::string> output;
};

// -o may come before or after the input.
Options parse(const std::vector<std::string>& arguments) {
  const auto take = [](std::optional<std::string>& field, const std::string& what,
                       const std::string& value) {
    if (field) throw WrongUsage("takes one " + what + ", got '" + *field + "' and '" + value + "'");
    field = value;
  };
  Options options;
  for (auto argument = arguments.begin(); argument != arguments.end(); ++argument) {
    if (*argument == "-o") {
      if (++argument == arguments.end()) throw WrongUsage("-o needs the name of the file to write");
      take(options.output, "output", *argument);
    } else if (argument->starts_with('-')) {
      throw WrongUsage("unknown option '" + *argument + "'");
    } else {
      take(options.input, "input", *argument);
    }
  }
  return options;
}

}  // namespace

int main(int argc, char** argv) try {
  const Options options = parse({argv + 1, argv + argc});
  const std::string output = options.output.value_or("contact-sheet.png");

  const host::Library library;
  save_png(contact_sheet(library, options.input ? load_png(*options.input) : test_pattern()),
           output);

  std::printf("build:   %s\n", host::name_of(library.build()).c_str());
  std::printf("picture: %s\n", std::filesystem::absolute(output).c_str());
  std::printf("columns: none, clamp to border, clamp to edge, repeat, mirrored repeat\n");
  std::printf("rows:    nearest, linear\n");
  return 0;
} catch (const WrongUsage& error) {
  std::fprintf(stderr, "contact_sheet: %s\nusage: contact_sheet [-o OUT.png] [IN.png]\n",
               error.what());
  return 2;
} catch (const std::exception& error) {
  std::fprintf(stderr, "contact_sheet: %s\n", error.what());
  return 1;
}
