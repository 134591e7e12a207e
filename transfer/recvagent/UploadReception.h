#pragma once

#include "transfer/recvagent/TransferRecord.h"

#include "platform/PlatformError.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace recvagent {

// The uploads in progress by their target: the folder by its identity (device and inode), so
// that two spellings of one folder, links included, are one; of two uploads of one name at
// once, the second stores nothing.
class NamesInUse {
public:
    bool claim(const QString& path);  // false when it is taken already
    void release(const QString& path);

private:
    QHash<QString, QString> m_keyOfPath;  // claimed path -> its folder's identity and the name
    QSet<QString> m_keys;
};

// Where each failing step of a reception goes: one record for each.
using Failure = std::function<void(const platform::PlatformError&)>;

// What the reception of one connection needs beyond its slot.
struct ReceptionContext {
    QWidget* window = nullptr;  // owner of folder prompts
    QString appFolder;
    QStringList ownFiles;  // never written by an upload into the program's folder
    NamesInUse* namesInUse = nullptr;
};

enum class BlockOutcome {
    Continue,  // more is due
    Complete,  // the announced bytes are stored under their name
    Refused,   // one record was written; the slot ends and stores nothing
};

// Takes one block of a connection: gathers and reads its header, then stores the bytes that
// follow, never more than announced. Each failing step goes to `failed`.
BlockOutcome takeBlock(TransferRecord& slot, const QByteArray& block, const ReceptionContext& context,
                       const Failure& failed);

// Ends the slot's upload: an unfinished file is deleted, its name freed, the record reset.
void endTransfer(TransferRecord& slot, NamesInUse& namesInUse);

}  // namespace recvagent
