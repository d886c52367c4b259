#include "tools/stagegen/ClearMessages.h"

#include <vector>

namespace stagegen {
namespace {

std::string pick(const std::vector<std::string>& choices, rules::SearchRandom& random) {
    return choices[random.below(static_cast<std::uint32_t>(choices.size()))];
}

// The stars each threshold gives. Thresholds that coincide give their stars at once, so a step
// is named only where it is one: "two at 100, three at 100" would promise a two-star result
// that the stage never shows.
std::string starSteps(const Targets& t, const std::string& unit, bool unitAfterFirst) {
    const std::string one = std::to_string(t.one), two = std::to_string(t.two), three = std::to_string(t.three);
    const std::string first = unitAfterFirst ? " " + unit : "";
    const std::string last = unitAfterFirst ? "." : " " + unit + ".";
    if (t.one == t.three) return "Three stars at " + one + " " + unit + ".";
    if (t.one == t.two) return "Two stars at " + one + first + ", three at " + three + last;
    if (t.two == t.three) return "One star at " + one + first + ", three at " + three + last;
    return "One star at " + one + first + ", two at " + two + ", three at " + three + last;
}

std::string goalMessage(const MessageFacts& facts, rules::SearchRandom& random) {
    const std::string one = std::to_string(facts.targets.one);
    const std::string two = std::to_string(facts.targets.two);
    const std::string three = std::to_string(facts.targets.three);
    if (facts.set == StageSet::Score)
        return pick(
            {"Score " + three + " points for three stars.", "Reach " + one + " points to open the next stage.",
             starSteps(facts.targets, "points", false), "Can you pass " + three + " points? That is three stars.",
             facts.targets.two == facts.targets.three
                 ? "Score " + three + " points for three stars."
                 : "Aim for " + two + " points & two stars, then try for " + three + "."},
            random);
    if (facts.solverClears && facts.targets.three == facts.targets.one) return "Clear all " + three + " beads to pass.";
    return pick({"Clear " + three + " beads for three stars.", "Clear " + one + " beads to open the next stage.",
                 starSteps(facts.targets, "beads", true),
                 "Leave as few beads as you can: " + three + " cleared earns three stars."},
                random);
}

std::string tipMessage(const MessageFacts& facts, rules::SearchRandom& random) {
    std::vector<std::string> tips;
    if (facts.set == StageSet::Score) {
        tips = {"Big groups pay: n beads score n x (n + 1).",
                "Keep the most common colour for one giant group at the end.",
                "Clear the small groups first to bring the big ones together.",
                "A group of 10 is worth 110 points, two groups of 5 only 60.",
                "Patience pays: every bead you add to a group is worth more."};
    } else {
        tips = {"A bead left on its own can never be cleared: join it before it is stranded.",
                "Count every bead: the goal is how many you clear, not the points.",
                "Clear the colour with the fewest beads before it is scattered.",
                "Two beads are enough for a move; do not wait for big groups here."};
        if (facts.solverClears) tips.push_back("This board can be cleared completely. Can you find the way?");
    }
    tips.push_back("Empty columns close to the left: use them to join groups.");
    tips.push_back("Beads fall when the ones below them vanish; look above before you press.");
    tips.push_back("Made a mistake? \"Undo\" takes back one move at a time.");
    if (facts.colours >= 7) tips.push_back("Many colours & few groups: plan each move with care.");
    if (facts.colours <= 3) tips.push_back("Only " + std::to_string(facts.colours) + " colours: think big.");
    if (facts.hasGaps) tips.push_back("The gaps under the beads close with your first move.");
    switch (facts.layout.fill) {
        case Fill::MirrorLeftRight:
            tips.push_back("A mirrored board: what works on one side works on the other.");
            break;
        case Fill::MirrorSwapped: tips.push_back("The right half mirrors the left in other colours."); break;
        case Fill::PointSymmetric: tips.push_back("Turn the board upside down and it looks the same."); break;
        default: break;
    }
    switch (facts.layout.shape) {
        case Shape::Pyramid: tips.push_back("A pyramid: work from the edges towards the top."); break;
        case Shape::Valley: tips.push_back("A valley: the walls fall inwards as you clear them."); break;
        case Shape::Towers: tips.push_back("Clear a tower and the other slides over."); break;
        case Shape::Heart: tips.push_back("A heart full of beads. Treat it gently."); break;
        case Shape::Diamond: tips.push_back("The diamond settles after your first move."); break;
        case Shape::Frame: tips.push_back("An empty middle: the frame falls in on your first move."); break;
        case Shape::Stairs: tips.push_back("Walk the stairs: the short columns empty first."); break;
        case Shape::Hourglass: tips.push_back("The sand of the hourglass falls on your first move."); break;
        default: break;
    }
    return pick(tips, random);
}

}  // namespace

std::string clearMessage(const MessageFacts& facts, rules::SearchRandom& random) {
    return random.unit() < 0.5 ? goalMessage(facts, random) : tipMessage(facts, random);
}

}  // namespace stagegen
