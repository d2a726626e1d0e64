// A minimal X session manager (XSMP) for the end-to-end test: it takes one client and, on a
// command read from stdin, asks it to save ("save": a checkpoint, the session goes on), to save
// for a logout ("logout") and to end ("die"). It prints its network address first (for
// SESSION_MANAGER), then one line per event: "registered", "saved", "closed".
#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>

#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

SmsConn client = nullptr;
std::vector<IceConn> connections;

void say(const char* line) {
    std::printf("%s\n", line);
    std::fflush(stdout);
}

// Answers a client's registration with an ID. The library hands over previousId, possibly null,
// and free accepts that. Returning 1 accepts the client; a later registration replaces the one
// that commands go to.
Status registerClient(SmsConn conn, SmPointer, char* previousId) {
    char* id = SmsGenerateClientID(conn);
    // Generating an ID can fail and give null, so a fixed one stands in; the client still gets its
    // reply.
    SmsRegisterClientReply(conn, id ? id : const_cast<char*>("1kalnor-test"));
    std::free(id);
    std::free(previousId);
    client = conn;
    say("registered");
    return 1;
}

// Grants interaction at once, since no other client is queued for the user's attention.
void interactRequest(SmsConn conn, SmPointer, int) {
    SmsInteract(conn);
}
void interactDone(SmsConn, SmPointer, Bool) {}
// A save the client asks for itself is dropped: saves start only from commands on stdin.
void saveYourselfRequest(SmsConn, SmPointer, int, Bool, int, Bool, Bool) {}
// Phase 2 is meant to wait until other clients finish phase 1; with a single client it can be
// granted straight away.
void saveYourselfPhase2Request(SmsConn conn, SmPointer) {
    SmsSaveYourselfPhase2(conn);
}
// The success flag is not looked at, so "saved" means that the client has finished answering, even
// if it reports failure.
void saveYourselfDone(SmsConn, SmPointer, Bool) {
    say("saved");
}
// Ends the session-management side only; the ICE connection under it stays in connections until
// main sees it closed. Clearing client makes later commands answer "no client" instead of using
// the freed handle.
void closeConnection(SmsConn conn, SmPointer, int count, char** reasons) {
    SmFreeReasons(count, reasons);
    SmsCleanUp(conn);
    if (conn == client)
        client = nullptr;
    say("closed");
}
// The callback owns both the array and each property in it. Nothing is stored, which is why
// getProperties replies with zero properties.
void setProperties(SmsConn, SmPointer, int count, SmProp** properties) {
    for (int i = 0; i < count; ++i)
        SmFreeProperty(properties[i]);
    std::free(static_cast<void*>(properties));
}
void deleteProperties(SmsConn, SmPointer, int count, char** names) {
    for (int i = 0; i < count; ++i)
        std::free(names[i]);
    std::free(static_cast<void*>(names));
}
void getProperties(SmsConn conn, SmPointer) {
    SmsReturnProperties(conn, 0, nullptr);
}

// Called by the library for each new session-management client. The mask says which callbacks are
// filled in, so a callback added or removed here needs its bit changed too.
Status newClient(SmsConn, SmPointer, unsigned long* mask, SmsCallbacks* callbacks, char**) {
    *mask = SmsRegisterClientProcMask | SmsInteractRequestProcMask | SmsInteractDoneProcMask |
            SmsSaveYourselfRequestProcMask | SmsSaveYourselfP2RequestProcMask |
            SmsSaveYourselfDoneProcMask | SmsCloseConnectionProcMask | SmsSetPropertiesProcMask |
            SmsDeletePropertiesProcMask | SmsGetPropertiesProcMask;
    callbacks->register_client.callback = registerClient;
    callbacks->interact_request.callback = interactRequest;
    callbacks->interact_done.callback = interactDone;
    callbacks->save_yourself_request.callback = saveYourselfRequest;
    callbacks->save_yourself_phase2_request.callback = saveYourselfPhase2Request;
    callbacks->save_yourself_done.callback = saveYourselfDone;
    callbacks->close_connection.callback = closeConnection;
    callbacks->set_properties.callback = setProperties;
    callbacks->delete_properties.callback = deleteProperties;
    callbacks->get_properties.callback = getProperties;
    return 1;
}

// Any local client may connect: the test's own. (The library frees the name.)
Bool anyHost(char*) {
    return True;
}

void command(const std::string& line) {
    if (!client) {
        say("no client");
        return;
    }
    // "save" and "logout" differ only in the shutdown argument, and both are answered through
    // saveYourselfDone. A logout does not end the client by itself; that takes a separate "die".
    if (line == "save")
        SmsSaveYourself(client, SmSaveBoth, False, SmInteractStyleNone, False);
    else if (line == "logout")
        SmsSaveYourself(client, SmSaveBoth, True, SmInteractStyleNone, False);
    else if (line == "die")
        SmsDie(client);
    // Pushes out anything still buffered before main goes back to waiting in poll.
    IceFlush(SmsGetIceConnection(client));
}

} // namespace

int main() {
    char error[256] = {};
    // Comes before listening, so that session management is registered with ICE when the first
    // client connects.
    if (!SmsInitialize("kalnor-test", "1.0", newClient, nullptr, anyHost, sizeof error, error)) {
        std::fprintf(stderr, "SmsInitialize: %s\n", error);
        return 1;
    }
    int count = 0;
    IceListenObj* listeners = nullptr;
    if (!IceListenForConnections(&count, &listeners, sizeof error, error)) {
        std::fprintf(stderr, "IceListenForConnections: %s\n", error);
        return 1;
    }
    for (int i = 0; i < count; ++i)
        IceSetHostBasedAuthProc(listeners[i], anyHost);
    // One comma-separated string covers the listeners. They are already open here, so a reader may
    // connect as soon as it sees the line.
    char* ids = IceComposeNetworkIdList(count, listeners);
    say(ids);
    std::free(ids);

    std::string input;
    for (;;) {
        // Rebuilt each round in a fixed order: stdin, listeners, connections. With 2 listeners,
        // connection 0 is at index 1 + 2 + 0 = 3.
        std::vector<pollfd> fds{{STDIN_FILENO, POLLIN, 0}};
        for (int i = 0; i < count; ++i)
            fds.push_back({IceGetListenConnectionNumber(listeners[i]), POLLIN, 0});
        for (IceConn c : connections)
            fds.push_back({IceConnectionNumber(c), POLLIN, 0});
        if (poll(fds.data(), fds.size(), -1) < 0)
            return 1;
        // A hangup counts as well as input: read then gives 0 and the program ends normally, so
        // closing stdin stops it.
        if (fds[0].revents) {
            char buffer[256];
            const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
            if (n <= 0)
                return 0;
            input.append(buffer, static_cast<size_t>(n));
            // One read may hold several commands or part of one. From "save\nlog", "save" runs and
            // "log" stays in input until its newline arrives.
            for (size_t end; (end = input.find('\n')) != std::string::npos;) {
                command(input.substr(0, end));
                input.erase(0, end + 1);
            }
        }
        for (int i = 0; i < count; ++i) {
            if (!fds[1 + i].revents)
                continue;
            IceAcceptStatus status;
            // Accepting only opens the connection; the handshake and registration follow through
            // IceProcessMessages, which calls the callbacks above.
            if (IceConn c = IceAcceptConnection(listeners[i], &status))
                connections.push_back(c);
        }
        for (size_t i = 0; i < connections.size(); ++i) {
            if (!fds[1 + count + i].revents)
                continue;
            IceConn c = connections[i];
            if (IceProcessMessages(c, nullptr, nullptr) == IceProcessMessagesConnectionClosed) {
                // With negotiation off, closing does not ask the other side first.
                IceSetShutdownNegotiation(c, False);
                IceCloseConnection(c);
                // Erasing shifts later connections away from their fds entries, so the loop stops
                // here; poll reports their unread data again next round.
                connections.erase(connections.begin() + static_cast<long>(i));
                break;
            }
        }
    }
}
