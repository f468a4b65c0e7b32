#pragma once

#include <cstdint>

class CEventRecorder;
class CObject;

// Makes objects from the type names that descriptions give on their
// "CObject" lines.
class CObjectFactory {
public:
    virtual ~CObjectFactory() = default;
    // A new object of the named class with its default properties, or null
    // for a name the factory does not know (or when memory ran out). Nothing
    // is reported.
    virtual CObject* Create(const char* typeName);
};

// The program's class registry: one instance for the whole run, reached
// through ClassRegistry(). It owns the standard factory, which knows the
// framework's registrable classes (registry.cpp lists them), and carries the
// event recorder that the event queues consult.
class CClassRegistry {
public:
    CClassRegistry() = default;
    CClassRegistry(const CClassRegistry&) = delete;
    CClassRegistry& operator=(const CClassRegistry&) = delete;

    CObject* Create(const char* typeName);

    CObjectFactory& StandardFactory() { return standardFactory; }
    // Test seam: another factory answers instead of the standard one until
    // null is installed again. It must outlive its use.
    void InstallFactory(CObjectFactory* factory) { installedFactory = factory; }

    CEventRecorder& Recorder();

private:
    CObjectFactory standardFactory;
    CObjectFactory* installedFactory = nullptr;
};

// Built on first use (after the MemSeg pool, which is made first and goes
// last) and destroyed at exit.
CClassRegistry& ClassRegistry();

// The type names the standard factory compares, in their order; a name
// whose class is not part of the program yet is still listed and makes
// nothing.
uint32_t RegisteredTypeCount();
const char* RegisteredTypeName(uint32_t index);
bool IsTypeBuilt(uint32_t index);
