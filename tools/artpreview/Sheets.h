#pragma once
// Composed preview pictures for judging the art: a contact sheet of every sprite and mock-ups
// of the main screens, each returned as PNG bytes.
#include <string>

namespace artpreview {

// Every sprite fitted into a labelled cell; the "White" bead is also shown under the eight bead
// tints, as skin 0 shows it.
std::string contactSheetPng();

// The play screen at 720 x 1280 with a full board in the skin `skinLetter` ('0' for the tinted
// "White" bead, 'A' to 'F' otherwise).
std::string mockScreenPng(char skinLetter);

// The end-of-play pop-up over the dimmed board, with the option controls below it.
std::string mockPopupPng();

// The stage list: logo, a page of stage buttons and the page buttons.
std::string mockListPng();

// Encodes one sprite, drawn at `scale` times its natural size.
std::string spritePng(const std::string& name, double scale);

}  // namespace artpreview
