#pragma once

#include <QVarLengthArray>
#include <QtGlobal>

#include <atomic>
#include <cstddef>
#include <utility>

// The coin of the persistent trees: a fixed xorshift sequence, so that a run is repeatable. UI thread only.
[[nodiscard]] quint64 persistentTreeCoin();

template<typename Item, typename Order> struct PersistentTree;

// A counted reference to a node of a persistent tree, the count in the node itself: copying one adds to one count,
// with none of a shared pointer's control block, and a node goes with its last reference. The count is atomic, so a
// tree may be held and let go on any thread.
template<typename Node> class PersistentTreeNodePtr final {
public:
    PersistentTreeNodePtr() = default;
    PersistentTreeNodePtr(std::nullptr_t) { } // NOLINT(google-explicit-constructor)
    PersistentTreeNodePtr(const PersistentTreeNodePtr &other)
        : m_node(other.m_node)
    {
        if (m_node)
            m_node->refs.fetch_add(1, std::memory_order_relaxed);
    }
    PersistentTreeNodePtr(PersistentTreeNodePtr &&other) noexcept
        : m_node(other.m_node)
    {
        other.m_node = nullptr;
    }
    PersistentTreeNodePtr &operator=(const PersistentTreeNodePtr &other)
    {
        if (other.m_node)
            other.m_node->refs.fetch_add(1, std::memory_order_relaxed);
        const Node *was = m_node;
        m_node = other.m_node;
        release(was);
        return *this;
    }
    PersistentTreeNodePtr &operator=(PersistentTreeNodePtr &&other) noexcept
    {
        if (this != &other) {
            const Node *was = m_node;
            m_node = other.m_node;
            other.m_node = nullptr;
            release(was);
        }
        return *this;
    }
    ~PersistentTreeNodePtr() { release(m_node); }

    // Takes the one reference of a node just made.
    [[nodiscard]] static PersistentTreeNodePtr adopt(const Node *node)
    {
        PersistentTreeNodePtr ptr;
        ptr.m_node = node;
        return ptr;
    }

    [[nodiscard]] const Node *get() const { return m_node; }
    const Node *operator->() const { return m_node; }
    const Node &operator*() const { return *m_node; }
    explicit operator bool() const { return m_node != nullptr; }
    friend bool operator==(const PersistentTreeNodePtr &a, const PersistentTreeNodePtr &b) { return a.m_node == b.m_node; }

private:
    template<typename Item, typename Order> friend struct PersistentTree;

    static void release(const Node *node)
    {
        if (node && node->refs.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete node;
    }

    const Node *m_node = nullptr;
};

// One node of a persistent tree: never changed once made, and shared by every version of the tree that holds it.
template<typename Item, typename Order> struct PersistentTreeNode final {
    PersistentTreeNodePtr<PersistentTreeNode> left;
    PersistentTreeNodePtr<PersistentTreeNode> right;
    Item item;
    Order order; // the item's place in the order, kept so that a search reads no item
    qsizetype size = 1;
    mutable std::atomic<qsizetype> refs { 1 }; // the references to this node
};

// A randomized binary search tree by position (Martínez and Roura) whose versions share their nodes: an item goes
// in at the root of a subtree of n items with chance 1/(n+1), and two trees are joined under the root of either
// with chance in proportion to their sizes, which keeps every shape as likely as in a tree built in random order
// (expected depth about 2 ln n) whatever the order of the changes. A change copies only the path it walks, so
// taking an item out, putting one in, reading the item at a place and finding the place of an order are
// logarithmic, and an old version stays valid. The items stand in the order of `Order` (its operator<) wherever
// the owner puts each one in at the place of its order.
template<typename Item, typename Order> struct PersistentTree final {
    using Node = PersistentTreeNode<Item, Order>;
    using NodePtr = PersistentTreeNodePtr<Node>;

    [[nodiscard]] static qsizetype size(const NodePtr &node) { return size(node.m_node); }

    [[nodiscard]] static NodePtr make(NodePtr left, const Item &item, const Order &order, NodePtr right)
    {
        const qsizetype count = size(left.m_node) + size(right.m_node) + 1;
        return NodePtr::adopt(new Node { std::move(left), std::move(right), item, order, count });
    }

    // The node with other children.
    [[nodiscard]] static NodePtr remake(NodePtr left, const Node &node, NodePtr right)
    {
        return make(std::move(left), node.item, node.order, std::move(right));
    }

    // The first `count` items and the rest.
    [[nodiscard]] static std::pair<NodePtr, NodePtr> split(const NodePtr &root, qsizetype count)
    {
        const Node *node = root.m_node;
        if (!node)
            return {};
        const qsizetype leftSize = size(node->left.m_node);
        if (count <= leftSize) {
            auto [first, rest] = split(node->left, count);
            return { std::move(first), remake(std::move(rest), *node, node->right) };
        }
        auto [first, rest] = split(node->right, count - leftSize - 1);
        return { remake(node->left, *node, std::move(first)), std::move(rest) };
    }

    [[nodiscard]] static NodePtr join(const NodePtr &firstRoot, const NodePtr &restRoot)
    {
        const Node *first = firstRoot.m_node;
        const Node *rest = restRoot.m_node;
        if (!first)
            return restRoot;
        if (!rest)
            return firstRoot;
        const quint64 total = quint64(first->size + rest->size);
        if (persistentTreeCoin() % total < quint64(first->size))
            return remake(first->left, *first, join(first->right, restRoot));
        return remake(join(firstRoot, rest->left), *rest, rest->right);
    }

    [[nodiscard]] static NodePtr insert(const NodePtr &root, qsizetype at, const Item &item, const Order &order)
    {
        const Node *node = root.m_node;
        if (persistentTreeCoin() % quint64(size(node) + 1) == 0) {
            auto [first, rest] = split(root, at);
            return make(std::move(first), item, order, std::move(rest));
        }
        const qsizetype leftSize = size(node->left.m_node);
        if (at <= leftSize)
            return remake(insert(node->left, at, item, order), *node, node->right);
        return remake(node->left, *node, insert(node->right, at - leftSize - 1, item, order));
    }

    [[nodiscard]] static NodePtr remove(const NodePtr &root, qsizetype at)
    {
        const Node *node = root.m_node;
        const qsizetype leftSize = size(node->left.m_node);
        if (at < leftSize)
            return remake(remove(node->left, at), *node, node->right);
        if (at == leftSize)
            return join(node->left, node->right);
        return remake(node->left, *node, remove(node->right, at - leftSize - 1));
    }

    // Another item of the same order in place of the one at `at`: only the path to it is copied.
    [[nodiscard]] static NodePtr replace(const NodePtr &root, qsizetype at, const Item &item)
    {
        const Node *node = root.m_node;
        const qsizetype leftSize = size(node->left.m_node);
        if (at < leftSize)
            return remake(replace(node->left, at, item), *node, node->right);
        if (at == leftSize)
            return make(node->left, item, node->order, node->right);
        return remake(node->left, *node, replace(node->right, at - leftSize - 1, item));
    }

    // A balanced tree of the items at [from, to), in that order; `at(i)` gives the i-th item and its order.
    template<typename At> [[nodiscard]] static NodePtr build(qsizetype from, qsizetype to, const At &at)
    {
        if (from >= to)
            return {};
        const qsizetype middle = from + (to - from) / 2;
        NodePtr left = build(from, middle, at);
        const auto [item, order] = at(middle);
        return make(std::move(left), item, order, build(middle + 1, to, at));
    }

    [[nodiscard]] static const Node &nodeAt(const NodePtr &root, qsizetype i)
    {
        Q_ASSERT(i >= 0 && i < size(root));
        const Node *node = root.m_node;
        for (;;) {
            const qsizetype leftSize = size(node->left.m_node);
            if (i < leftSize) {
                node = node->left.m_node;
            } else if (i == leftSize) {
                return *node;
            } else {
                i -= leftSize + 1;
                node = node->right.m_node;
            }
        }
    }

    // The first place whose item does not stand before `order`: the place of the item of that very order, if any.
    [[nodiscard]] static qsizetype placeOf(const NodePtr &root, const Order &order)
    {
        qsizetype place = 0;
        const Node *node = root.m_node;
        while (node) {
            if (node->order < order) {
                place += size(node->left.m_node) + 1;
                node = node->right.m_node;
            } else {
                node = node->left.m_node;
            }
        }
        return place;
    }

    // The place and node of the item of that very order; none (-1, null) when the tree holds none.
    [[nodiscard]] static std::pair<qsizetype, const Node *> find(const NodePtr &root, const Order &order)
    {
        qsizetype place = 0;
        const Node *node = root.m_node;
        while (node) {
            if (node->order < order) {
                place += size(node->left.m_node) + 1;
                node = node->right.m_node;
            } else if (order < node->order) {
                node = node->left.m_node;
            } else {
                return { place + size(node->left.m_node), node };
            }
        }
        return { -1, nullptr };
    }

private:
    // The tree's own walks read the nodes' children without going through their references (which the developer
    // build calls out for at every step).
    [[nodiscard]] static qsizetype size(const Node *node) { return node ? node->size : 0; }
};

// A walk over a tree's nodes in their order.
template<typename Node> class PersistentTreeWalk final {
public:
    PersistentTreeWalk() = default;
    explicit PersistentTreeWalk(const Node *root) { descendLeft(root); }

    // The node the walk stands at; null at the end.
    [[nodiscard]] const Node *node() const { return m_path.isEmpty() ? nullptr : m_path.last(); }
    void next()
    {
        const Node *done = m_path.last();
        m_path.removeLast();
        descendLeft(done->right.get());
    }

private:
    void descendLeft(const Node *node)
    {
        for (; node; node = node->left.get())
            m_path.append(node);
    }

    QVarLengthArray<const Node *, 64> m_path; // the nodes still to come whose left side is walked, the next one last
};
