#pragma once

#include "transfer/recvagent/TransferRecord.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>

class QWidget;

namespace common {
class Trap;
}

namespace recvagent {

// The uploads in progress by their full target path, however the folder is spelt: of two of
// one name at once, the second stores nothing.
class NamesInUse {
public:
    bool claim(const QString& path);  // false when it is taken already
    void release(const QString& path);

private:
    QSet<QString> m_paths;
};

// What the reception of one connection needs beyond its slot.
struct ReceptionContext {
    QWidget* window = nullptr;  // owner of folder prompts
    QString appFolder;
    QStringList ownFiles;       // never written by an upload into the program's folder
    NamesInUse* namesInUse = nullptr;
};

enum class BlockOutcome {
    Continue,  // more is due
    Complete,  // the announced bytes are stored under their name
    Refused,   // one record was written; the slot ends and stores nothing
};

// Takes one block of a connection: gathers and reads its header, then stores the bytes that
// follow, never more than announced. Failures write one record through `trap`.
BlockOutcome takeBlock(TransferRecord& slot, const QByteArray& block, const ReceptionContext& context,
                       common::Trap& trap);

// Ends the slot's upload: an unfinished file is deleted, its name freed, the record reset.
void endTransfer(TransferRecord& slot, NamesInUse& namesInUse);

}  // namespace recvagent
