// Times every job in every build and layout, and prints nanoseconds per pixel as a Markdown table.
// Google Benchmark's options apply, as in --benchmark_filter=rotate.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "bench/jobs.h"

namespace pelmo::bench {
namespace {

// The model name, with the family and model numbers that tell one core design from another.
std::string processor_name() {
  std::ifstream info("/proc/cpuinfo");
  std::string name, family, model;
  // The first line with the key wins, so the entries of further cores are ignored. The value
  // starts two characters past the colon: "cpu family : 6" gives 6.
  const auto take = [](std::string& field, const std::string& line, std::string_view key) {
    if (field.empty() && line.starts_with(key)) field = line.substr(line.find(':') + 2);
  };
  for (std::string line;
       (name.empty() || family.empty() || model.empty()) && std::getline(info, line);) {
    take(name, line, "model name");
    take(family, line, "cpu family");
    // The tab keeps this key from matching the "model name" line.
    take(model, line, "model\t");
  }
  if (name.empty()) return "an unknown processor";
  return family.empty() ? name : name + " (family " + family + ", model " + model + ")";
}

std::string contestant(Build build, Layout layout) {
  return host::name_of(build) + (layout == Layout::pixel_major ? "/pixel-major" : "/transposed");
}

std::string benchmark_name(const Job& job, const std::string& who) {
  return std::string(job.name) + "/" + who;
}

void add_benchmark(const Job& job, const std::string& who, const Run& run) {
  // A contestant without the operation gets no benchmark; calling its empty Run would throw
  // std::bad_function_call.
  if (!run) return;
  // One iteration is a whole run over all the lines; time_of divides by the pixels later.
  benchmark::RegisterBenchmark(benchmark_name(job, who).c_str(), [run](benchmark::State& state) {
    while (state.KeepRunning()) run();
  });
}

// Keeps the best repetition of each benchmark, which is the one that was disturbed least.
class TableReporter : public benchmark::BenchmarkReporter {
 public:
  // Returning false would make the library skip the benchmarks.
  bool ReportContext(const Context&) override { return true; }

  // Run here is the library's result type, inherited from BenchmarkReporter, which hides the
  // closure type of jobs.h.
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      // Repetitions also report aggregates such as the mean and the standard deviation. The latter
      // is usually the smaller number and would pass for the best time.
      if (run.run_type != Run::RT_Iteration) continue;
      const double time = run.GetAdjustedRealTime();
      // try_emplace leaves an earlier time in place, so `best` refers either to that or to this
      // first one.
      double& best = times_.try_emplace(run.run_name.function_name, time).first->second;
      best = std::min(best, time);
    }
  }

  void Finalize() override {
    std::printf("Nanoseconds per pixel (pixel-major / transposed) on %s\n\n",
                processor_name().c_str());
    print_row("job", {"SSE3", "SSE41", "AVX10", "OpenCV", "AVX10 : OpenCV", "limit"});
    print_row("---", {"---", "---", "---", "---", "---", "---"});
    for (const Job& job : jobs) {
      if (!ran(job)) continue;  // left out by --benchmark_filter
      const double opencv = time_of(job, "OpenCV");
      // The fifth column divides by OpenCV's time instead of 1: 0.3 against 0.6 gives 0.50, to be
      // set beside the limit, which is printed but not enforced.
      print_row(
          std::string(job.name),
          {both_layouts(job, Build::SSE3, 1, 3), both_layouts(job, Build::SSE41, 1, 3),
           both_layouts(job, Build::AVX10, 1, 3), number(opencv, 3),
           opencv > 0 ? both_layouts(job, Build::AVX10, opencv, 2) : "-", number(job.limit, 2)});
    }
  }

 private:
  bool ran(const Job& job) const {
    const std::string prefix = benchmark_name(job, "");
    // The map is sorted, so if some key starts with the prefix, the first key not below it does.
    // The slash that ends the prefix keeps pixel-2d from finding pixel-2d-array.
    const auto next = times_.lower_bound(prefix);
    return next != times_.end() && next->first.starts_with(prefix);
  }

  // In nanoseconds per pixel.
  double time_of(const Job& job, const std::string& who) const {
    const auto found = times_.find(benchmark_name(job, who));
    // A missing time counts as 0, which number() prints as a dash. Stored times are for a whole
    // run: 32768 ns over 128 * 512 pixels is 0.5.
    return found == times_.end() ? 0 : found->second / job.pixels();
  }

  std::string both_layouts(const Job& job, Build build, double unit, int decimals) const {
    return number(time_of(job, contestant(build, Layout::pixel_major)) / unit, decimals) + " / " +
           number(time_of(job, contestant(build, Layout::transposed)) / unit, decimals);
  }

  static std::string number(double value, int decimals) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return value > 0 ? text : "-";
  }

  static void print_row(const std::string& job, const std::array<std::string, 6>& cells) {
    constexpr int widths[] = {13, 13, 13, 6, 14, 5};
    std::printf("| %-21s |", job.c_str());
    for (std::size_t n = 0; n < cells.size(); ++n)
      std::printf(" %*s |", widths[n], cells[n].c_str());
    std::printf("\n");
  }

  std::map<std::string, double> times_;
};

void run_benchmarks() {
  // The registered closures point into `work`, which must live until RunSpecifiedBenchmarks
  // returns. Its images alone take over 30 MB, too much for a usual stack.
  const auto work = std::make_unique<Workload>();
  std::vector<host::Library> libraries;
  for (const Build build : host::all_builds) {
    if (host::processor_supports(build)) libraries.emplace_back(build);
  }
  for (const Job& job : jobs) {
    for (const host::Library& library : libraries) {
      for (const Layout layout : {Layout::pixel_major, Layout::transposed}) {
        add_benchmark(job, contestant(library.build(), layout),
                      pelmo_run(job, library, layout, *work));
      }
    }
#ifdef PELMO_HAVE_OPENCV
    add_benchmark(job, "OpenCV", opencv_run(job, *work));
#endif
  }
  TableReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
}

}  // namespace
}  // namespace pelmo::bench

int main(int argc, char** argv) try {
  // Many short repetitions in a shuffled order, unless the command line says otherwise.
  std::string defaults[] = {"--benchmark_min_time=0.01", "--benchmark_repetitions=10",
                            "--benchmark_enable_random_interleaving=true"};
  std::vector<char*> arguments = {argv[0]};
  // The defaults go before the caller's own options, since the library lets the later of two equal
  // flags win.
  for (std::string& option : defaults) arguments.push_back(option.data());
  arguments.insert(arguments.end(), argv + 1, argv + argc);

  argc = int(arguments.size());
  // Takes out the options it knows and lowers argc, so what is left besides the program name is
  // unrecognized.
  benchmark::Initialize(&argc, arguments.data());
  if (benchmark::ReportUnrecognizedArguments(argc, arguments.data())) return 2;
  pelmo::bench::run_benchmarks();
  return 0;
} catch (const std::exception& error) {
  std::fprintf(stderr, "pelmo_bench: %s\n", error.what());
  return 1;
}
