#pragma once

// The reference, the body of a child process (see ChildProcess): the least a member can spend on a relayed
// datagram. A host registered with the name service whose one thread waits for its socket, receives each
// datagram, checks its header, decrypts and checks it and reads the relayed message, with the name-service
// client a member uses, and does nothing else. It reads the name service's loopback port (32 bits) and its
// host name (text) from the command pipe, registers, writes whether it did (one byte), and receives until the
// command pipe closes; then it writes the number of relayed messages it received (64 bits).
int runReference(int commandFd, int replyFd);
