// CSV files come from anywhere: every text must give records or a clear
// error, never a crash or a hang.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "core/Exceptions.hpp"
#include "core/io/Csv.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    try {
        Varnok::IO::CsvReader reader(in);
        std::size_t columns = 0;
        for (const auto& row : reader.Rows()) columns += row.Columns.size();
        (void)columns;
    } catch (const Varnok::Exception&) {
    }
    return 0;
}
