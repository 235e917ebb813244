// An intrusive list: linking never allocates, so it cannot fail, and an item leaves its list when it is destroyed.
#pragma once

#include "platform/base/memory.h"

// The base class of an item. An item that stands in several lists has one for each, told apart by a tag type.
template <class Tag = void>
class ListNode {
 public:
  constexpr ListNode() = default;
  ListNode(const ListNode&) = delete;
  ListNode& operator=(const ListNode&) = delete;
  constexpr ~ListNode() { Unlink(); }

  constexpr bool IsLinked() const { return Next != this; }

  constexpr void Unlink() {
    Previous->Next = Next;
    Next->Previous = Previous;
    Next = Previous = this;
  }

 private:
  template <class, class>
  friend class List;

  void LinkBefore(ListNode& Successor) {
    Unlink();
    Next = &Successor;
    Previous = Successor.Previous;
    Previous->Next = Successor.Previous = this;
  }

  ListNode* Next = this;
  ListNode* Previous = this;
};

// Does not own its items. A loop over it may unlink or destroy the item at hand, but no other.
template <class T, class Tag = void>
class List {
  using Node = ListNode<Tag>;

 public:
  class Iterator {
   public:
    explicit Iterator(Node* Start) : Current(Start), Following(Start->Next) {}
    T& operator*() const { return static_cast<T&>(*Current); }
    Iterator& operator++() { return *this = Iterator{Following}; }
    bool operator==(const Iterator& Other) const { return Current == Other.Current; }

   private:
    Node* Current;
    Node* Following;
  };

  constexpr List() = default;
  constexpr ~List() {
    while (!empty()) Head.Next->Unlink();
  }

  Iterator begin() const { return Iterator{Head.Next}; }
  Iterator end() const { return Iterator{const_cast<Node*>(&Head)}; }
  constexpr bool empty() const { return !Head.IsLinked(); }

  size_t Count() const {
    size_t Items = 0;
    for (Node* Link = Head.Next; Link != &Head; Link = Link->Next) ++Items;
    return Items;
  }

  // Null where there is no such item.
  T* First() const { return ItemAt(Head.Next); }
  T* Last() const { return ItemAt(Head.Previous); }
  T* After(const T& Item) const { return ItemAt(static_cast<const Node&>(Item).Next); }
  T* Before(const T& Item) const { return ItemAt(static_cast<const Node&>(Item).Previous); }
  T* FindIf(auto Matches) const {
    for (T& Item : *this)
      if (Matches(Item)) return &Item;
    return nullptr;
  }

  // Each takes the item out of the list that it was in.
  void Append(T& Item) { static_cast<Node&>(Item).LinkBefore(Head); }
  void Prepend(T& Item) {
    Remove(Item);
    static_cast<Node&>(Item).LinkBefore(*Head.Next);
  }
  void InsertBefore(T& Successor, T& Item) { static_cast<Node&>(Item).LinkBefore(Successor); }
  static void Remove(T& Item) { static_cast<Node&>(Item).Unlink(); }

 private:
  T* ItemAt(Node* Link) const { return Link == &Head ? nullptr : static_cast<T*>(Link); }

  Node Head;
};

// A list that owns its items, which live in the pool.
template <class T, class Tag = void>
class OwningList : public List<T, Tag> {
  using Base = List<T, Tag>;

 public:
  constexpr ~OwningList() { Clear(); }

  T& Append(Owned<T> Item) {
    Base::Append(*Item);
    return *Item.Release();
  }
  T& Prepend(Owned<T> Item) {
    Base::Prepend(*Item);
    return *Item.Release();
  }
  T& InsertBefore(T& Successor, Owned<T> Item) {
    Base::InsertBefore(Successor, *Item);
    return *Item.Release();
  }

  // Unlinks an item and hands it over; dropping the result destroys it.
  static Owned<T> Remove(T& Item) {
    Base::Remove(Item);
    return Owned<T>{&Item};
  }

  constexpr void Clear() {
    while (!this->empty()) Remove(*this->First());
  }
};
