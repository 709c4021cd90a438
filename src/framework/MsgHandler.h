#pragma once
// A message handler: one method bound to one object. Two handlers are equal when they call the
// same method on the same object, which is what removal by handler relies on; a lambda could
// never be found again, so none is accepted.
//
//   MsgHandler(this, &SpinWnd::OnCoinsChanged)   // void OnCoinsChanged(const std::any& data)
#include <any>
#include <memory>
#include <type_traits>

namespace Lumenkit {

class MsgHandler {
public:
    MsgHandler() = default;  // empty: calls nothing, equals only other empty handlers
    // Bound in the method's own class, so that a derived and a base pointer to one object
    // make equal handlers. A null object or method gives an empty handler.
    template <class T, class C>
    requires std::is_convertible_v<T*, C*> MsgHandler(T* object, void (C::*method)(const std::any&))
        : target(object && method ? std::make_shared<const Bound<C>>(static_cast<C*>(object), method) : nullptr) {}

    void operator()(const std::any& data) const {
        if (target) target->Call(data);
    }
    bool IsEmpty() const { return target == nullptr; }

    friend bool operator==(const MsgHandler& a, const MsgHandler& b) {
        if (a.target == b.target) return true;
        return a.target && b.target && a.target->Same(*b.target);
    }

private:
    struct Target {
        virtual ~Target() = default;
        virtual void Call(const std::any& data) const = 0;
        virtual bool Same(const Target& other) const = 0;
    };
    template <class T>
    struct Bound final : Target {
        Bound(T* object, void (T::*method)(const std::any&)) : object(object), method(method) {}
        void Call(const std::any& data) const override { (object->*method)(data); }
        bool Same(const Target& other) const override {
            auto* same = dynamic_cast<const Bound*>(&other);
            return same && same->object == object && same->method == method;
        }
        T* object;
        void (T::*method)(const std::any&);
    };

    std::shared_ptr<const Target> target;
};

}  // namespace Lumenkit
