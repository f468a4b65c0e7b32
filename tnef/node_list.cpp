/*
 * Links nodes into a ring closed by the list itself, so that linking and unlinking have no end
 * cases and a walk is over when it comes back to the list.
 */
#include "tnef/node_list.h"

CListNode::~CListNode() { Unlink(); }

// Harmless on a node in no list, which is its own neighbour; the destructor relies on that.
void CListNode::Unlink()
{
    previous->next = next;
    next->previous = previous;
    next = previous = this;
}

void CListNode::LinkBefore(CListNode* node)
{
    next = node;
    previous = node->previous;
    previous->next = this;
    node->previous = this;
}

CNodeList::~CNodeList()
{
    while (count)
        Delete(First());
}

void CNodeList::Append(CListNode* node)
{
    if (!node)
        return;
    if (node->IsLinked())
        node->Unlink();
    node->LinkBefore(this);
    ++count;
    cursor = node;
}

CListNode* CNodeList::First() const { return count ? CListNode::next : nullptr; }

CListNode* CNodeList::Next(const CListNode* node) const
{
    if (!node)
        return First();
    return node->next == this ? nullptr : node->next;
}

CListNode* CNodeList::At(uint32_t index) const
{
    if (index == 0)
        index = 1;
    if (index > count)
        return nullptr;
    CListNode* node = First();
    // Node 3 takes two steps from the first.
    while (--index)
        node = node->next;
    return node;
}

void CNodeList::Remove(CListNode* node)
{
    if (!node || !node->IsLinked())
        return;
    // The cursor must not outlive its node.
    if (cursor == node)
        cursor = nullptr;
    node->Unlink();
    --count;
}

void CNodeList::Delete(CListNode* node)
{
    Remove(node);
    delete node;
}
