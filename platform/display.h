// The display operation the program paces itself by.
#pragma once

namespace velkor {

class Machine;

// Reads the adapter's status until a vertical retrace is seen and then until
// it has ended: returns just after the end of the next retrace, once per
// frame, while the display is still dark before the next picture.
void waitForFrame(Machine& pc);

}  // namespace velkor
