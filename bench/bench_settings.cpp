// The generator's save with 32 key colours: 39 keys, one rewrite each against one for all.
// The file lives in the temporary folder ($TMPDIR, else /tmp), on a real disk where the
// syncs cost what they cost the user.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "settings/ini_file.h"

namespace {

// Owns one freshly made folder holding a small ini file, and deletes both when it goes out of
// scope. Don't copy it: the copy's destructor would remove the folder the original still uses.
class ScratchFile {
public:
    ScratchFile() {
        // mkdtemp overwrites the six X's in place, so the pattern must be a writable string and
        // holds the real folder name only after the call. folder_ has to be set before path() is
        // used.
        std::string pattern = (std::filesystem::temp_directory_path() / "vorinth-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        folder_ = pattern;
        // The unnamed stream closes at the end of this statement, so the text is on file before a
        // writer opens it. Of the keys saved later only PtnW is already here; the first save adds
        // the others.
        std::ofstream(path()) << "; hand-made\n[TMainFm]\nLeft=200\nTop=107\n\n[TImageMkFm]\nPtnW=100\n";
    }
    ~ScratchFile() {
        // The error_code overload reports a failed removal instead of throwing, as an exception
        // leaving a destructor would end the program.
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }
    std::filesystem::path path() const { return folder_ / "Vorinth.ini"; }

private:
    std::filesystem::path folder_;
};

// Both writers go through this one template, so the two cases save the same keys in the same
// order: 7 fixed ones and 32 colours. The largest colour is 31 * 524287 = 16252897, which still
// fits in 24 bits.
template <typename Writer>
void WriteGeneratorKeys(Writer& ini) {
    constexpr int32_t kColDiv = 32;
    ini.WriteInteger("TImageMkFm", "Top", 102);
    ini.WriteInteger("TImageMkFm", "Left", 186);
    ini.WriteInteger("TImageMkFm", "Width", 601);
    ini.WriteInteger("TImageMkFm", "Height", 433);
    ini.WriteInteger("TImageMkFm", "PtnW", 100);
    ini.WriteInteger("TImageMkFm", "UseCol", 256);
    ini.WriteInteger("TImageMkFm", "ColDiv", kColDiv);
    for (int32_t k = 0; k < kColDiv; ++k) ini.WriteInteger("TImageMkFm", "Color" + std::to_string(k), k * 524287);
}

template <bool Batched>
void BM_GeneratorSave(benchmark::State& state) {
    // Lives across all iterations, so from the second save on the keys are already in the file and
    // its size stays put.
    const ScratchFile file;
    for (auto _ : state) {
        if constexpr (Batched) {
            // The object is built anew for each save, so opening the file is part of the time
            // measured, as in the per-key branch. Commit comes after the last key to end the
            // batch.
            vorinth::TIniUpdate ini(file.path());
            WriteGeneratorKeys(ini);
            ini.Commit();
        } else {
            vorinth::TIniFile ini(file.path());
            WriteGeneratorKeys(ini);
        }
    }
}

}  // namespace

BENCHMARK(BM_GeneratorSave<false>)->Name("GeneratorSave/per-key")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GeneratorSave<true>)->Name("GeneratorSave/batched")->Unit(benchmark::kMillisecond);

namespace {

// A settings file grown to 100,000 sections by other programs' keys, the windows' own at the end.
class LargeFile {
public:
    LargeFile() {
        std::string pattern = (std::filesystem::temp_directory_path() / "vorinth-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        folder_ = pattern;
        std::ofstream out(path(), std::ios::binary);
        // These sections come first, so a scan from the top has to pass all 100,000 before it
        // meets a key that is asked for.
        for (int i = 0; i < 100000; ++i) out << "[Other" << i << "]\nKey=" << i << "\nName=something\n";
        out << "[TMainFm]\nLeft=200\nTop=107\nWidth=611\nHeight=566\nSideLine1=50\nSideLine2=60\nSideLine3=70\n"
               "Flange=5\nFlangeAng=60\n[TImageMkFm]\nLeft=186\nTop=102\nWidth=601\nHeight=433\nPtnW=100\n"
               "UseCol=256\nColDiv=2\nColor0=0\nColor1=16777215\n";
    }
    ~LargeFile() {
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }
    std::filesystem::path path() const { return folder_ / "vorinth.ini"; }

private:
    std::filesystem::path folder_;
};

// The keys both windows read when the program starts.
constexpr std::pair<const char*, const char*> kStartupKeys[] = {
    {"TMainFm", "Left"},      {"TMainFm", "Top"},       {"TMainFm", "Width"},     {"TMainFm", "Height"},
    {"TMainFm", "SideLine1"}, {"TMainFm", "SideLine2"}, {"TMainFm", "SideLine3"}, {"TMainFm", "Flange"},
    {"TMainFm", "FlangeAng"}, {"TImageMkFm", "Left"},   {"TImageMkFm", "Top"},    {"TImageMkFm", "Width"},
    {"TImageMkFm", "Height"}, {"TImageMkFm", "PtnW"},   {"TImageMkFm", "UseCol"}, {"TImageMkFm", "ColDiv"},
    {"TImageMkFm", "Color0"}, {"TImageMkFm", "Color1"},
};

// Returns an empty string if the file can't be opened, because the begin iterator then equals the
// end at once.
std::string ReadWhole(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// As the start-up read before: the file read and scanned again for every key.
void BM_StartupReadPerKey(benchmark::State& state) {
    const LargeFile file;
    for (auto _ : state) {
        int64_t sum = 0;
        // 18 keys mean 18 full reads in each iteration. The temporary string lasts until the end
        // of the full expression, long enough for the lookup and its value_or.
        for (const auto& [section, key] : kStartupKeys)
            sum += vorinth::ReadIniInteger(ReadWhole(file.path()), section, key).value_or(0);
        benchmark::DoNotOptimize(sum);
    }
}

// As it reads now: one read and one pass per window's load.
void BM_StartupReadOnce(benchmark::State& state) {
    const LargeFile file;
    for (auto _ : state) {
        int64_t sum = 0;
        // Both objects are built inside the loop, so an iteration pays for two loads, one for each
        // window, against 18 in the per-key case.
        const vorinth::TIniFile main(file.path()), generator(file.path());
        for (const auto& [section, key] : kStartupKeys)
            sum += (std::string_view(section) == "TMainFm" ? main : generator).ReadInteger(section, key, 0);
        benchmark::DoNotOptimize(sum);
    }
}

}  // namespace

// Five repetitions are reported only as aggregates such as mean and median, under the same
// settings as the other case so that the two compare directly.
BENCHMARK(BM_StartupReadPerKey)
    ->Name("StartupRead100kSections/per-key")
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_StartupReadOnce)
    ->Name("StartupRead100kSections/once")
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
