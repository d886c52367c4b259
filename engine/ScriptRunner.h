#pragma once
// Plays the game from a script, one command per line, stepping the scene frame by frame:
//   wait S | frames N | click NAME | tap X Y | press X Y | release X Y | back N | key NAME |
//   pad BUTTON | type TEXT | state | names | quit
// (`type` appends TEXT to the text field that has the focus; `names` prints the names `click`
// can use on the current screen.)
// '#' starts a comment. Further commands can be added by the game (addCommand). A malformed line
// stops the script with its line number.
#include <functional>
#include <iosfwd>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace engine {

class Scene;

class ScriptRunner {
public:
    // A command's handler returns an error text, or an empty text when it succeeded.
    using Command = std::function<std::string(const std::vector<std::string>& args)>;

    ScriptRunner(Scene& scene, double frameSeconds, std::ostream& out);

    void setStateProvider(std::function<nlohmann::json()> provider) { state_ = std::move(provider); }
    void addCommand(const std::string& name, Command command) { extra_[name] = std::move(command); }
    // Runs after every frame (the window back end draws there).
    std::function<void()> afterFrame;
    // Runs the frames itself when set (the window back end, on its own loop and in real time,
    // where it may leave out idle frames); otherwise they are stepped here, one after another.
    std::function<void(long long count)> runFrames;

    // Runs the whole script. Returns 0, or 2 with error set to "line N: ..." for a bad line.
    int run(std::istream& script, std::string& error);
    // Runs the script file at path ("-" for standard input). Returns 0, or 2 after telling `err`
    // why: the file cannot be read, or "script PATH, line N: ..." for a bad line.
    int runFile(const std::string& path, std::ostream& err);
    // Runs one line; returns an error text or empty. Sets finished() after quit.
    std::string runLine(const std::string& line);
    bool finished() const { return finished_; }

    void stepFrames(long long count);
    void printState();
    // The active objects of the current screen that a click reaches and that answer it (those
    // the focus can rest on, and text fields), each name once, in tree order.
    std::vector<std::string> clickableNames() const;
    // The back key down for this many frames, then up for one.
    void holdBackKey(long long frames);
    Scene& scene() { return scene_; }
    double frameSeconds() const { return frameSeconds_; }

private:
    Scene& scene_;
    double frameSeconds_;
    std::ostream& out_;
    std::function<nlohmann::json()> state_;
    std::map<std::string, Command> extra_;
    bool finished_ = false;
};

// Splits a script line into words; a word may be quoted with double quotes.
std::vector<std::string> splitScriptWords(const std::string& line);

}  // namespace engine
