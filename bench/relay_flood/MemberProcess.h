#pragma once

// The member under test, the body of a child process (see ChildProcess): a lobby controller with its real
// switch, switch listener and receive gate, whose room lists none of the strangers. It reads the name
// service's loopback port (32 bits) from the command pipe, registers with it, writes its host name to the
// reply pipe (a closed pipe when it could not register) and runs until the command pipe closes. The threads
// its switch starts are named switch-manage and switch-receive, its main thread lobby-main.
int runMember(int argc, char** argv, int commandFd, int replyFd);
