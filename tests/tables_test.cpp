// The tables as a caller sees them who knows only slot numbers and symbol names.

#include <dlfcn.h>
#include <link.h>
#include <sys/resource.h>

#include <csignal>
#include <fstream>
#include <map>
#include <sstream>

#include "tests/support/each_build.h"

namespace pelmo::test {
namespace {

using Tables = EachBuild;
PELMO_INSTANTIATE_FOR_EACH_BUILD(Tables);

// Stub names carry no family or build suffix, so slots that are illegal for the same reason expect
// the same name.
const std::string stub_prefix = "__illegal_sampler_mode__";

// The functions in the library's symbol table, by the address at which they are loaded.
std::multimap<TrapStub*, std::string> function_symbols(const host::Library& library) {
  // The address of one entry is enough for dladdr to find the library's file and its load base.
  // The file is then read from disk, because the full symbol table is not part of what the loader
  // maps.
  Dl_info loaded;
  dladdr(reinterpret_cast<void*>(library.entry(PixelMajor::read4_2d_ff).address), &loaded);
  std::ostringstream contents;
  contents << std::ifstream(loaded.dli_fname, std::ios::binary).rdbuf();
  const std::string file = contents.str();

  // The header, the sections and the names below are pointers into `file`, so it must stay alive
  // and unchanged until the names are copied into the map.
  const auto* header = reinterpret_cast<const ElfW(Ehdr)*>(file.data());
  const std::span sections(reinterpret_cast<const ElfW(Shdr)*>(&file[header->e_shoff]),
                           header->e_shnum);
  std::multimap<TrapStub*, std::string> symbols;
  for (const auto& section : sections) {
    // A stripped library has no such section; the map then stays empty and the lookups by address
    // or name fail.
    if (section.sh_type != SHT_SYMTAB) continue;
    // The sh_link of a symbol table is the index of the section with its strings, and st_name is
    // an offset into those.
    const char* names = &file[sections[section.sh_link].sh_offset];
    for (const auto& symbol :
         std::span(reinterpret_cast<const ElfW(Sym)*>(&file[section.sh_offset]),
                   section.sh_size / section.sh_entsize)) {
      if (ELF32_ST_TYPE(symbol.st_info) != STT_FUNC) continue;
      // In a shared object st_value counts from the load base, so the base is added to get the
      // address that a table slot holds.
      void* address = static_cast<char*>(loaded.dli_fbase) + symbol.st_value;
      symbols.emplace(reinterpret_cast<TrapStub*>(address), names + symbol.st_name);
    }
  }
  return symbols;
}

// Why sampler `s` is illegal for a family, or nothing.
std::string illegal_because(const std::string& family, int s) {
  // Splits the slot number into address mode, normalized flag, filter mode and mip mode. Sampler
  // 25 is 1 + 8 + 16: mode 1, normalized, linear, no mip.
  const int a = s % 8, n = s / 8 % 2, f = s / 16 % 4, m = s / 64;
  // The order of the tests matters, since a sampler can be illegal in several ways and the first
  // reason names the stub. Sampler 96 has m = 1 and f = 2, and is reported for its mip mode.
  if (m == 1) return "linear_mip_filtering_is_not_a_feature_of_OpenCL_1_0";
  if (m == 2) return "anisotropic_mip_filtering_is_not_a_feature_of_OpenCL_1_0";
  if (m == 3) return "unknown_mip_mode";
  if (f == 2) return "anisotropic_filtering_is_not_a_feature_of_OpenCL_1_0";
  if (f == 3) return "unknown_filter_mode";
  if (a > 4) return "unknown_address_mode";
  // A final `i` stands for integer coordinates. Only samplers 0, 1 and 2 remain legal here.
  if (family.ends_with('i')) {
    return a == 3   ? "integer_coords_may_not_use_clamp_repeat"
           : a == 4 ? "integer_coords_may_not_use_clamp_mirrored_repeat"
           : n      ? "integer_coords_may_not_use_normalized_coords"
           : f      ? "integer_coords_must_use_nearest_filter_mode"
                    : "";
  }
  if (f && !family.ends_with("ff")) {
    return "read_imagei_and_read_imageu_must_use_nearest_filter_mode";
  }
  // The families that end in `ff` keep 16 legal samplers: five address modes with normalized
  // coordinates and three without, each with two filters.
  if (!n && a == 3) return "clamp_repeat_must_use_normalized_coords";
  if (!n && a == 4) return "clamp_mirrored_repeat_must_use_normalized_coords";
  return "";
}

// Call it only for a sampler that illegal_because accepts: `modes` has five entries, and s % 8 can
// reach 7.
std::string member_name(std::string family, int s) {
  const char* modes[] = {"_clamp_none", "_clamp", "_clamp_edge", "_clamp_repeat",
                         "_clamp_mirrored_repeat"};
  // A 1D slot holds the 2D function except for samplers 17 and 25, the linear ones with mode 1.
  // Position 5 is the digit, so read_1d_arr_ff turns into read_2d_arr_ff.
  if (family.starts_with("read_1d") && s != 17 && s != 25) family[5] = '2';
  if (family.ends_with('f')) {
    family += s & 8 ? "_normalized" : "_unnormalized";
    family += s & 16 ? "_linear" : "_nearest";
  }
  return family + modes[s % 8];
}

// The name in each slot of a table that holds these families, one after another.
std::vector<std::string> slot_names(const std::vector<std::string>& families,
                                    const std::string& suffix) {
  std::vector<std::string> names;
  const auto add = [&](const std::string& name) { names.push_back("__" + name + suffix); };
  for (const std::string& family : families) {
    // A family that is not a read fills one slot, whereas a read fills 256, one for each sampler
    // value.
    if (!family.starts_with("read")) {
      add(family.starts_with("write") ? family + "_clamp_none" : family);
      continue;
    }
    for (int s = 0; s < 256; ++s) {
      const std::string reason = illegal_because(family, s);
      reason.empty() ? add(member_name(family, s)) : names.push_back(stub_prefix + reason);
    }
  }
  return names;
}

TEST_P(Tables, HoldTheRightSymbolInEverySlot) {
  const std::string suffix = "_pelmo_" + host::name_of(GetParam());
  const auto pixel_major =
      slot_names({"read4_2d_ff", "read4_3d_ff", "write4_2d_fi", "read_array_2d_ff",
                  "write_array_2d_fi", "read8_2d_ff", "write8_2d_fi"},
                 suffix);
  // The order of the families is the layout of the table: a family moved or added here shifts the
  // expected slot of all that follow.
  const auto transposed =
      slot_names({"read_1d_ff",     "read_2d_fi",       "read_2d_ff",        "read4_2d_ff",
                  "read_3d_fi",     "read_3d_ff",       "read4_3d_ff",       "read_1d_arr_ff",
                  "read_2d_arr_fi", "read_2d_arr_ff",   "write_2d_fi",       "write4_2d_fi",
                  "write_3d_fi",    "read_array_2d_ff", "write_array_2d_fi", "read_2d_ii",
                  "read_2d_if",     "read_3d_ii",       "read_3d_if",        "read_2d_arr_ii",
                  "read_2d_arr_if", "write_2d_ii",      "write_3d_ii",       "read_2d_ui",
                  "read_2d_uf",     "read_3d_ui",       "read_3d_uf",        "read_2d_arr_ui",
                  "read_2d_arr_uf", "write_2d_ui",      "write_3d_ui",       "convert_pixel",
                  "read8_2d_ff",    "write8_2d_fi",     "write8_array_2d_fi"},
                 "_transposed" + suffix);
  // Four read families of 256 slots and three writes make 1027. Below, 24 read families and eleven
  // single slots make 6155.
  ASSERT_EQ(pixel_major.size(), 1027u);
  ASSERT_EQ(transposed.size(), 6155u);

  const auto symbols = function_symbols(library_);
  // The type of `first_slot` selects the table, and its value is not used. A failed ASSERT leaves
  // only this lambda, so the second table is still checked after the first one fails.
  const auto check = [&](auto first_slot, const std::vector<std::string>& names) {
    for (std::size_t slot = 0; slot < names.size(); ++slot) {
      TrapStub* address = library_.entry(decltype(first_slot)(slot)).address;
      // One address must have exactly one function name. Two functions merged into one would count
      // 2, and an address inside a function 0. Several slots may still share an address, as the
      // stubs do.
      ASSERT_EQ(symbols.count(address), 1u) << "slot " << slot << " has no name of its own";
      ASSERT_EQ(symbols.find(address)->second, names[slot]) << "slot " << slot;
    }
  };
  check(PixelMajor::Slot{}, pixel_major);
  check(Transposed::Slot{}, transposed);
}

TEST_P(Tables, LeaveOutTwoEntryPointsThatStillWork) {
  std::map<std::string, EntryPoint> by_name;
  for (const auto& [address, name] : function_symbols(library_)) by_name[name] = address;
  const std::string suffix = "_pelmo_" + host::name_of(GetParam());

  // Neither name has the `_transposed` part and neither is among the pixel-major names above, so
  // both are looked up by symbol; a missing one makes `at` throw and the test fail.
  EXPECT_EQ(by_name.at("__write8_array_2d_fi_clamp_none" + suffix).write8_array(), 1);
  const FencedImage image({2, 2}, {10, 200, 77, 3});
  // The weights are 0.2 across and 0.6 down, so the rows blend to 48 and 62.2 and the result is
  // about 56.52 / 255. The slot in the transposed table must give the very same float.
  const Float4 pixel = by_name.at("__read_2d_ff_unnormalized_linear_clamp_edge" + suffix)
                           .read_ff(image, Float4{0.7f, 1.1f});
  EXPECT_EQ(pixel[3], read(Transposed::read_2d_ff, linear | edge, image, {0.7f, 1.1f}));
}

// Runs in the process that the death test starts, which then leaves no core file behind.
void trap_without_core_file(TrapStub* stub) {
  const rlimit no_core_file = {0, 0};
  setrlimit(RLIMIT_CORE, &no_core_file);
  stub();
}

TEST_P(Tables, StubsTrap) {
  // A set of addresses, so that each stub runs once: the two families have 501 illegal slots but
  // only 13 distinct reasons. Integer coordinates give ten of these, and float coordinates with
  // integer results add three.
  std::set<TrapStub*> stubs;
  for (const auto& [block, family] : {std::pair{Transposed::read_2d_fi, "read_2d_fi"},
                                      std::pair{Transposed::read_2d_if, "read_2d_if"}}) {
    for (int s = 0; s < 256; ++s) {
      if (!illegal_because(family, s).empty()) stubs.insert(entry(block, s).address);
    }
  }
  ASSERT_EQ(stubs.size(), 13u);
  for (TrapStub* stub : stubs) {
    // Each stub runs in a child process, which must die of SIGILL; a stub that returned would fail
    // the test.
    EXPECT_EXIT(trap_without_core_file(stub), testing::KilledBySignal(SIGILL), "");
  }
}

}  // namespace
}  // namespace pelmo::test
