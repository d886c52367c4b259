#pragma once
// Calls that go up a layer: a lower layer declares an interface of what it asks of the layers
// above and a null implementation that does nothing; the app installs its own implementation at
// start-up. Until then, and in every program or test that builds only part of the game, the null
// one answers, so each library links and runs with only the libraries below it.
namespace engine {

template <class Interface, class Null>
class UpwardHooks {
public:
    static Interface& get() { return *slot(); }
    // The hooks must outlive every later call; nullptr puts the null implementation back.
    static void install(Interface* hooks) { slot() = hooks != nullptr ? hooks : &null(); }
    static bool installed() { return slot() != &null(); }

private:
    static Null& null() {
        static Null hooks;
        return hooks;
    }
    static Interface*& slot() {
        static Interface* hooks = &null();
        return hooks;
    }
};

}  // namespace engine
