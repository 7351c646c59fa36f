#pragma once

// An array indexed like a vector whose entries live in chunks of a fixed
// size: it grows a chunk at a time and never moves what it holds. A vector of
// a large grid's rows doubles while the rows arrive, and each doubling copies
// every row into fresh pages that are all touched at once (megabytes in one
// turn of the UI thread); a chunk is small enough to be filled row by row.

#include <cstddef>
#include <iterator>
#include <utility>
#include <vector>

template <typename T, std::size_t ChunkSize = 4096>
class CGridChunkedArray {
    static_assert((ChunkSize & (ChunkSize - 1)) == 0, "a chunk holds a power of two entries");

public:
    template <typename Array, typename Value>
    class Iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = Value*;
        using reference = Value&;

        Iterator() = default;
        Iterator(Array* array, std::size_t index) : m_array(array), m_index(index) {}
        Value& operator*() const { return (*m_array)[m_index]; }
        Value* operator->() const { return &(*m_array)[m_index]; }
        Iterator& operator++() {
            ++m_index;
            return *this;
        }
        Iterator operator++(int) {
            Iterator was = *this;
            ++m_index;
            return was;
        }
        bool operator==(const Iterator& other) const { return m_index == other.m_index; }

    private:
        Array* m_array = nullptr;
        std::size_t m_index = 0;
    };
    using iterator = Iterator<CGridChunkedArray, T>;
    using const_iterator = Iterator<const CGridChunkedArray, const T>;

    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }

    T& operator[](std::size_t index) { return m_chunks[index / ChunkSize][index % ChunkSize]; }
    const T& operator[](std::size_t index) const {
        return m_chunks[index / ChunkSize][index % ChunkSize];
    }

    iterator begin() { return {this, 0}; }
    iterator end() { return {this, m_size}; }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, m_size}; }

    template <typename... Args>
    T& emplace_back(Args&&... args) {
        if (m_chunks.empty() || m_chunks.back().size() == ChunkSize) {
            // Reserved, not filled: a chunk's pages are touched as it fills.
            std::vector<T> chunk;
            chunk.reserve(ChunkSize);
            m_chunks.push_back(std::move(chunk));
        }
        T& made = m_chunks.back().emplace_back(std::forward<Args>(args)...);
        ++m_size;
        return made;
    }
    void push_back(T value) { emplace_back(std::move(value)); }

    void pop_back() {
        m_chunks.back().pop_back();
        if (m_chunks.back().empty()) {
            m_chunks.pop_back();
        }
        --m_size;
    }

    void resize(std::size_t count) {
        shrink(count);
        while (m_size < count) {
            emplace_back();
        }
    }
    void resize(std::size_t count, const T& value) {
        shrink(count);
        while (m_size < count) {
            emplace_back(value);
        }
    }

    void assign(std::size_t count, const T& value) {
        clear();
        resize(count, value);
    }

    // The entries after `index` move up one place, as in a vector.
    void erase(std::size_t index) {
        for (std::size_t at = index + 1; at < m_size; ++at) {
            (*this)[at - 1] = std::move((*this)[at]);
        }
        pop_back();
    }

    void clear() {
        m_chunks.clear();
        m_size = 0;
    }

    void swap(CGridChunkedArray& other) noexcept {
        m_chunks.swap(other.m_chunks);
        std::swap(m_size, other.m_size);
    }

private:
    void shrink(std::size_t count) {
        while (m_size > count) {
            pop_back();
        }
    }

    std::vector<std::vector<T>> m_chunks;  // each full but the last
    std::size_t m_size = 0;
};
