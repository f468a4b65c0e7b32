#pragma once

// Small object classes for the object tests, a factory that makes them, and
// description files written to and read from temporary files.

#include "describe/desc_file.h"
#include "object/object.h"
#include "object/object_list.h"
#include "object/registry.h"
#include "window/event.h"

#include <cstdio>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

// A plain object whose protected state the tests may set, and which counts
// what containers ask of it.
class CProbe : public CObject {
public:
    static constexpr const char* StaticTypeName() { return "Probe"; }
    CProbe() { TypeName = StaticTypeName(); }

    void SetOutline(uint8_t outline) { Outline = outline; }
    void SetEnabled(bool enabled) { Enabled = enabled ? 1 : 0; }
    void SetFocus(bool focus) { HasFocus = focus; }
    void SetTypeName(const char* name) { TypeName = name; }

    CObject* HandleEvent(CEvent& event) override
    {
        ++eventsSeen;
        CObject* taker = CObject::HandleEvent(event);
        return answerEveryEvent ? this : taker;
    }
    bool Draw() override
    {
        ++draws;
        return failDraw ? false : CObject::Draw();
    }
    bool Focus(int request) override
    {
        requests.push_back(request);
        if (request == FocusPastLast || request == FocusPastFirst)
            return pastAnswer;
        return CObject::Focus(request);
    }
    void TrackPointer(int32_t x, int32_t y) override
    {
        ++tracks;
        CObject::TrackPointer(x, y);
    }

    int eventsSeen = 0;
    int draws = 0;
    int tracks = 0;
    bool answerEveryEvent = false;
    bool failDraw = false;
    bool pastAnswer = true;
    std::vector<int> requests;
};

// An object with a value for the values document: "Level" in descriptions.
class CGauge : public CObject {
public:
    static constexpr const char* StaticTypeName() { return "Gauge"; }
    CGauge() { TypeName = StaticTypeName(); }

    int Describe(int mode, CDescFile& file) override
    {
        switch (mode) {
        case DescRead:
            if (file.KeywordIs("Level"))
                return file.ReadULong(level);
            return CObject::Describe(mode, file);
        case DescWrite:
            if (CObject::Describe(mode, file) == DescFailed || file.WriteULong("Level", level) == DescFailed)
                return DescFailed;
            return DescDone;
        case DescWriteValue:
            if (Key.GetLength() == 0)
                return DescDone;
            return file.WriteULong(GetKey(), level);
        case DescReadValue:
            if (Key.GetLength() == 0 || !file.KeywordIs(GetKey()))
                return DescNotMine;
            return file.ReadULong(level);
        default:
            return CObject::Describe(mode, file);
        }
    }

    uint32_t level = 0;
};

// A container: its children follow the keyword "BoxObjects" as an object list.
class CBox : public CObject {
public:
    static constexpr const char* StaticTypeName() { return "Box"; }
    CBox() { TypeName = StaticTypeName(); }

    int Describe(int mode, CDescFile& file) override
    {
        if (mode == DescRead && file.KeywordIs("BoxObjects"))
            return Children.ReadFrom(file);
        if (mode == DescWrite) {
            if (CObject::Describe(mode, file) == DescFailed || !Children.WriteTo("BoxObjects", file))
                return DescFailed;
            return DescDone;
        }
        return CObject::Describe(mode, file);
    }
    CObject* FindByKey(const char* key) override
    {
        if (CObject* self = CObject::FindByKey(key))
            return self;
        return Children.FindByKey(key);
    }

    CObjectList Children;
};

// Makes the test classes, and whatever the standard factory makes. "Button"
// is made as a probe that calls itself a button, for the list examples.
class CTestFactory : public CObjectFactory {
public:
    CObject* Create(const char* typeName) override
    {
        const std::string name = typeName ? typeName : "";
        if (name == CProbe::StaticTypeName())
            return new CProbe;
        if (name == "Button") {
            auto* probe = new CProbe;
            probe->SetTypeName("Button");
            return probe;
        }
        if (name == CGauge::StaticTypeName())
            return new CGauge;
        if (name == CBox::StaticTypeName())
            return new CBox;
        return ClassRegistry().StandardFactory().Create(typeName);
    }
};

// Puts the test factory in front of the standard one for as long as it lives.
class TestFactoryScope {
public:
    TestFactoryScope() { ClassRegistry().InstallFactory(&factory); }
    ~TestFactoryScope() { ClassRegistry().InstallFactory(nullptr); }

private:
    CTestFactory factory;
};

inline std::string ObjectTempPath(const std::string& name)
{
    return "/tmp/tobrin-object-" + std::to_string(getpid()) + "-" + name;
}

// Runs the writer on a fresh file and answers the file's lines without their
// line ends and without the NumLines header.
inline std::vector<std::string> WrittenLines(
    const std::string& name, const std::function<void(CDescFile&)>& write)
{
    const std::string path = ObjectTempPath(name);
    {
        CDescFile file;
        if (!file.OpenFile(path.c_str(), false))
            return { "(could not open " + path + ")" };
        write(file);
        file.Close();
    }
    std::vector<std::string> lines;
    std::FILE* stream = std::fopen(path.c_str(), "r");
    if (!stream)
        return lines;
    char buffer[9000];
    while (std::fgets(buffer, sizeof buffer, stream)) {
        std::string line = buffer;
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.pop_back();
        lines.push_back(line);
    }
    std::fclose(stream);
    std::remove(path.c_str());
    if (!lines.empty() && lines.front().rfind("NumLines ", 0) == 0)
        lines.erase(lines.begin());
    return lines;
}

inline std::string CurrentKeyword(const CDescFile& file)
{
    return std::string(file.GetKeyword(), file.GetKeywordLength());
}

// An event with the fields the tests set; the others stay 0.
struct TestEvent : CEvent {
    TestEvent(uint8_t device, uint8_t type, int32_t x = 0, int32_t y = 0, uint8_t button = 0, uint8_t key = 0,
        uint8_t modifier = 0)
    {
        Device = device;
        Type = type;
        X = x;
        Y = y;
        Button = button;
        Key = key;
        Modifier = modifier;
    }
};
