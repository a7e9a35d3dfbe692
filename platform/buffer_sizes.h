// The sizes of the devices' buffers: the keyboard's and the text file's. Below both the devices'
// headers, which give them to their callers, and the machine's state record, which holds the
// buffers; so that the record needs no device's header.
#pragma once

namespace pc {

// The keyboard: the BIOS buffer's 15 keys, and the queue of pasted keys waiting for room.
constexpr int kKeyBufferSize = 15;
constexpr int kPasteQueueSize = 65536;

// The text file: a path, and the longest text a file holds (the report has at most some 3,300
// bytes).
constexpr int kFilePathSize = 272;
constexpr int kTextFileCapacity = 8192;

}  // namespace pc
