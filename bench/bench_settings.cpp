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

class ScratchFile {
public:
    ScratchFile() {
        std::string pattern = (std::filesystem::temp_directory_path() / "vorinth-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        folder_ = pattern;
        std::ofstream(path()) << "; hand-made\n[TMainFm]\nLeft=200\nTop=107\n\n[TImageMkFm]\nPtnW=100\n";
    }
    ~ScratchFile() {
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }
    std::filesystem::path path() const { return folder_ / "Vorinth.ini"; }

private:
    std::filesystem::path folder_;
};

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
    const ScratchFile file;
    for (auto _ : state) {
        if constexpr (Batched) {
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
