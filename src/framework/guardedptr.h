#pragma once

// A pointer that reads null once its object is gone, for what is kept across
// a call that can run an event loop (a box, a dialog, a pump, a login's
// wait): inside one, anything the user, a timer or a server reply does may
// run, deleting the object among the rest. The object derives from
// CGuardedObject; QPointer does the same for QObjects.
//
// The object counts as gone once its destruction has ended, as a QObject
// does for QPointer: nothing its destructor calls may run an event loop.

#include <memory>

class CGuardedObject {
public:
    CGuardedObject() = default;
    // A copy is another object, with a life of its own.
    CGuardedObject(const CGuardedObject&) : CGuardedObject() {}
    CGuardedObject& operator=(const CGuardedObject&) { return *this; }

protected:
    ~CGuardedObject() = default;

private:
    template <class T>
    friend class CGuardedPtr;

    // Alive as long as the object: the handles watch it.
    std::shared_ptr<char> m_life = std::make_shared<char>();
};

template <class T>
class CGuardedPtr {
public:
    CGuardedPtr() = default;
    // Implicit, as a plain pointer converts.
    CGuardedPtr(T* object) : m_object(object) {
        if (object != nullptr) {
            m_life = static_cast<const CGuardedObject*>(object)->m_life;
        }
    }

    // The object, or null once it is gone.
    T* get() const { return m_life.expired() ? nullptr : m_object; }
    T* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }

private:
    T* m_object = nullptr;
    std::weak_ptr<char> m_life;
};
