#pragma once
// Where window messages go: a window registers its dispatcher under its handle (the opaque
// pointer plug-ins are given), and messages sent or posted to that handle reach the dispatcher on
// the user-interface thread. The program's exports orvel_SendMessage / orvel_PostMessage
// (orvel/messages.h) come through here as messages from plug-ins.
//
// Threads: Send from the user-interface thread calls the dispatcher directly; from any other
// thread it queues the call and waits for its result. Unregister (on the user-interface thread)
// wakes every sender still waiting for that window, which then answers 0, so a plug-in thread
// blocked in a send never holds up the player's shutdown.
#include "mainwindow/WinampMessages.h"

#include <cstdint>

class QObject;

namespace orvel::messages {

// `window` answers through `dispatcher`, which lives on the thread of `context` (the
// user-interface thread). Both must stay alive until Unregister.
void Register(void* window, MessageDispatcher* dispatcher, QObject* context);
void Unregister(void* window);

// Sends and waits for the result; 0 for a window that is not registered.
std::intptr_t Send(void* window, std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam,
                   MessageSource source = MessageSource::Program);
// Queues the message; false for a window that is not registered.
bool Post(void* window, std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam,
          MessageSource source = MessageSource::Program);

} // namespace orvel::messages
