#include "controls/builtin_chooser.h"

#include <algorithm>
#include <cctype>
#include <fnmatch.h>
#include <unistd.h>

namespace {

// Names in the order people look them up: letters without regard to case,
// then the bytes, so that the order is total.
bool NameBefore(const std::string& a, const std::string& b)
{
    const auto lower = [](unsigned char c) { return std::tolower(c); };
    const bool less = std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
        [&](unsigned char x, unsigned char y) { return lower(x) < lower(y); });
    const bool more = std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end(),
        [&](unsigned char x, unsigned char y) { return lower(x) < lower(y); });
    return less || (!more && a < b);
}

std::string CurrentFolder()
{
    std::string folder(4096, '\0');
    if (!::getcwd(folder.data(), folder.size()))
        return "/";
    folder.resize(folder.find('\0'));
    return folder;
}

std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

} // namespace

std::string ChooserFolder::TidyPath(const std::string& path, const std::string& base)
{
    const std::string whole = !path.empty() && path[0] == '/' ? path : base + "/" + path;
    std::vector<std::string> steps;
    std::size_t start = 0;
    while (start <= whole.size()) {
        std::size_t end = whole.find('/', start);
        if (end == std::string::npos)
            end = whole.size();
        const std::string step = whole.substr(start, end - start);
        if (step == "..") {
            if (!steps.empty())
                steps.pop_back();
        } else if (!step.empty() && step != ".") {
            steps.push_back(step);
        }
        start = end + 1;
    }
    std::string tidy;
    for (const std::string& step : steps)
        tidy += "/" + step;
    return tidy.empty() ? "/" : tidy;
}

bool ChooserFolder::Enter(const std::string& folder)
{
    Folder = TidyPath(folder, CurrentFolder());
    Why.clear();
    const bool read = ReadFolderEntries(Folder, Entries, Why);
    BuildRows();
    return read;
}

bool ChooserFolder::GoUp()
{
    if (Folder == "/")
        return false;
    return Enter(FolderOf(Folder));
}

void ChooserFolder::SetPatterns(const std::vector<std::string>& patterns)
{
    Patterns.clear();
    for (const std::string& pattern : patterns) {
        if (pattern == "*") {
            Patterns.clear();
            break;
        }
        if (!pattern.empty())
            Patterns.push_back(pattern);
    }
    BuildRows();
}

void ChooserFolder::FollowTypedName(const std::string& typedName)
{
    const bool show = !typedName.empty() && typedName[0] == '.';
    if (show == ShowHidden)
        return;
    ShowHidden = show;
    BuildRows();
}

bool ChooserFolder::Matches(const std::string& name) const
{
    if (Patterns.empty())
        return true;
    return std::any_of(Patterns.begin(), Patterns.end(), [&](const std::string& pattern) {
        return ::fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD) == 0;
    });
}

void ChooserFolder::BuildRows()
{
    std::vector<FolderEntry> folders;
    std::vector<FolderEntry> files;
    for (const FolderEntry& entry : Entries) {
        if (!ShowHidden && entry.name[0] == '.')
            continue;
        if (entry.isFolder)
            folders.push_back(entry);
        else if (Matches(entry.name))
            files.push_back(entry);
    }
    const auto byName = [](const FolderEntry& a, const FolderEntry& b) { return NameBefore(a.name, b.name); };
    std::sort(folders.begin(), folders.end(), byName);
    std::sort(files.begin(), files.end(), byName);
    Rows.clear();
    if (Folder != "/")
        Rows.push_back({ "..", true });
    Rows.insert(Rows.end(), folders.begin(), folders.end());
    Rows.insert(Rows.end(), files.begin(), files.end());
}

ChooserFolder::Outcome ChooserFolder::Resolve(const std::string& typedName, bool save, std::string& path)
{
    if (typedName.empty()) {
        WhyRefused = "Type a file name.";
        return Outcome::Refused;
    }
    path = TidyPath(typedName, Folder);
    const PathKind kind = KindOfPath(path);
    if (kind == PathKind::Folder)
        return Outcome::EnterFolder;
    if (typedName.back() == '/') {
        WhyRefused = "No such folder.";
        return Outcome::Refused;
    }
    if (save ? KindOfPath(FolderOf(path)) == PathKind::Folder : kind == PathKind::File)
        return Outcome::Choose;
    WhyRefused = save ? "No such folder." : "No such file.";
    return Outcome::Refused;
}
