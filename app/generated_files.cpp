#include "app/generated_files.h"

#include "tnef/calendar.h"
#include "tnef/tnef_reader.h"

void GeneratedFiles::Collect(TnefReader& reader) { reader.SetMessageConsumer(&calendar); }

std::vector<GeneratedFile> GeneratedFiles::Make(uint64_t streamSize, std::vector<std::string>& warnings) const
{
    std::vector<GeneratedFile> files;
    if (std::optional<std::string> text = calendar.Make(streamSize, warnings))
        files.push_back(GeneratedFile { CalendarFileName, std::move(*text), calendar.ChecksumOk() });
    return files;
}
