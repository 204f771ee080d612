#pragma once
// The agent's one clipboard lock. Whoever saves the user's clipboard, lets the target copy and writes the content
// back holds it for the whole of that work: the read channels wait for it (bounded, by trying again), the Windows
// backend's copy probe and clipboard shape read only try it and give up at once. It guards no data; holding it
// means owning the clipboard for the time being. A worker that was abandoned keeps it until its job ends, so its
// successor never overlaps it.
//
// Threading: any thread; the mutex lives as long as the process.

#include <mutex>

namespace helvo::agent {

std::mutex& clipboard_lock();

}  // namespace helvo::agent
