#pragma once
// One cell of the board grid: which bead piece stands in it and what the press in progress has
// made of it. A plain record; a reset cell gets a fresh one.
struct BeadPosData {
    enum State {
        EMPTY = 0,     // no bead
        IDLE = 1,      // a bead at rest, open to a search
        SELECT = 2,    // the pressed bead's cell
        MATCH = 3,     // examined by the search in progress, whatever its colour
        NOTMATCH = 4,  // never assigned
    };

    int idx = -1;  // bead piece in the cell; no meaning while EMPTY
    State state = EMPTY;
    bool matchflag = false;  // the cell's bead joins the highlighted group (not the pressed cell)
};
