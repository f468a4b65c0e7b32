#pragma once

#include "window/recorder.h"

#include <cstdint>

class CObject;

// Makes a new object of one class with its default properties; null when
// memory ran out.
using ObjectMaker = CObject* (*)();

// Makes objects from the type names that descriptions give on their
// "CObject" lines. It compares the standard type names in their order;
// the layer that holds a class gives the factory its maker (the controls
// through RegisterControlClasses), so this layer names no class above it.
class CObjectFactory {
public:
    static constexpr uint32_t TypeCount = 25;

    virtual ~CObjectFactory() = default;
    // A new object of the named class with its default properties, or null
    // for a name the factory does not know, a class without a maker (or when
    // memory ran out). Nothing is reported.
    virtual CObject* Create(const char* typeName);

    // Gives a standard type name its maker (null takes it away); false, and
    // nothing changes, for a name that is not a standard one.
    bool SetMaker(const char* typeName, ObjectMaker maker);
    // True when the type name at this place of the order has a maker.
    bool HasMaker(uint32_t index) const;

private:
    ObjectMaker Makers[TypeCount] = {};
};

// The program's class registry: one instance for the whole run, reached
// through ClassRegistry(). It owns the standard factory, which knows the
// framework's type names (registry.cpp lists them), and carries the
// event recorder that the event queues consult.
class CClassRegistry {
public:
    CClassRegistry() = default;
    // A recording file that is set gets the recording before anything else
    // of the registry goes.
    ~CClassRegistry();
    CClassRegistry(const CClassRegistry&) = delete;
    CClassRegistry& operator=(const CClassRegistry&) = delete;

    CObject* Create(const char* typeName);

    CObjectFactory& StandardFactory() { return standardFactory; }
    // Test seam: another factory answers instead of the standard one until
    // null is installed again. It must outlive its use.
    void InstallFactory(CObjectFactory* factory) { installedFactory = factory; }

    CRecorder& Recorder() { return EventRecorder; }

private:
    CRecorder EventRecorder;
    CObjectFactory standardFactory;
    CObjectFactory* installedFactory = nullptr;
};

// Built on first use (after the MemSeg pool, which is made first and goes
// last) and destroyed at exit.
CClassRegistry& ClassRegistry();

// The type names the standard factory compares, in their order; a name
// whose layer has not given its maker (a program or test that links only
// the layers below the controls) is still listed and makes nothing.
uint32_t RegisteredTypeCount();
const char* RegisteredTypeName(uint32_t index);
