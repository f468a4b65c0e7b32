#pragma once

#include <cstdint>

// A node of an intrusive ring. A node in no list points to itself both ways;
// destroying a node unlinks it from its neighbours first.
class CListNode {
public:
    CListNode() = default;
    virtual ~CListNode();
    CListNode(const CListNode&) = delete;
    CListNode& operator=(const CListNode&) = delete;

    bool IsLinked() const { return next != this; }

private:
    friend class CNodeList;
    void Unlink();
    void LinkBefore(CListNode* node);

    CListNode* next = this;
    CListNode* previous = this;
};

// An owning ring list with a count and a cursor. The list itself is the
// ring's sentinel. Delete and the destructor destroy nodes through their
// virtual destructor; Remove only unlinks.
class CNodeList : private CListNode {
public:
    CNodeList() = default;
    ~CNodeList() override;

    void Append(CListNode* node);
    CListNode* First() const;
    CListNode* Next(const CListNode* node) const;
    CListNode* At(uint32_t index) const; // 1-based; 0 behaves as 1
    uint32_t Count() const { return count; }
    CListNode* Cursor() const { return cursor; }
    void Remove(CListNode* node);
    void Delete(CListNode* node);

private:
    uint32_t count = 0;
    CListNode* cursor = nullptr;
};
