// The file-system module's list of the download folder: 10,000 files in
// 100 subfolders, walked, ordered and written as the indented answer.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/services/FolderListing.hpp"
#include "app/services/Json.hpp"

namespace {

namespace fs = std::filesystem;
using Varnok::Ostrel::HostServices::FolderListing;
using Varnok::Ostrel::HostServices::Json;

// Creates a real folder tree under /tmp, then times listing it and writing the listing as JSON
// text. The fixture object owns the tree: it is built before the timed loop and removed by the
// destructor when the benchmark function returns, so neither is measured.
class TenThousandFiles {
public:
    TenThousandFiles() {
        // mkdtemp replaces the X characters in place, so this has to be a writable array.
        char pattern[] = "/tmp/ostrel-filelist-XXXXXX";
        root_ = ::mkdtemp(pattern);
        for (int folder = 0; folder < 100; ++folder) {
            const fs::path sub = root_ / ("export-" + std::to_string(folder));
            fs::create_directories(sub);
            // The temporary stream creates an empty file and closes it at the end of the
            // statement, so handles do not pile up.
            for (int file = 0; file < 100; ++file) std::ofstream(sub / ("read-" + std::to_string(file) + ".csv"));
        }
    }
    ~TenThousandFiles() {
        // The error_code overload reports file-system errors without throwing, which matters in a
        // destructor.
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    const fs::path& Root() const { return root_; }

private:
    fs::path root_;
};

void BM_GetFileListOverTenThousandFiles(benchmark::State& state) {
    TenThousandFiles files;
    for (auto _ : state) {
        const auto listing = FolderListing::Of(files.Root());
        const Json::Value answer{{"files", listing.files}, {"folders", listing.folders}};
        auto text = Json::Serialize(answer);
        benchmark::DoNotOptimize(text);
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_GetFileListOverTenThousandFiles)->Unit(benchmark::kMillisecond);

}  // namespace
