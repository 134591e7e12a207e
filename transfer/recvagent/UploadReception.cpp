/*
 * Takes the bytes of a connection, reads the header "size,name:" from their start and stores what
 * follows as a file. takeBlock() gathers blocks until the header is complete, openUpload() checks
 * it, claims the target name and creates the file, and store() writes up to the announced size and
 * commits. Failures are thrown inside and reach the caller through its callback, with Refused as
 * the outcome. A claimed name is released either by store() after the commit or by endTransfer(),
 * which has to be called to free a slot.
 */
#include "transfer/recvagent/UploadReception.h"

#include "transfer/recvagent/RoundHalfEven.h"
#include "transfer/recvagent/UploadName.h"
#include "transfer/recvagent/frmFileReciverErrors.h"
#include "transfer/recvagent/frmFileReciverLayout.h"
#include "transfer/recvagent/frmFileReciverTexts.h"

#include "common/Val.h"
#include "common/modDirectory.h"
#include "platform/PlatformError.h"
#include "platform/win/CodePage.h"
#include "platform/win/Paths.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <exception>
#include <limits>


namespace recvagent {
namespace {

constexpr std::int64_t kMaxSize = std::numeric_limits<std::int32_t>::max();
constexpr qsizetype kQuotedBytes = 64;  // of a refused header, enough to recognise it in the log

[[noreturn]] void refuse(int number, QStringView description, const QString& detail)
{
    throw platform::PlatformError(number, texts::ToolLabel.toString(), description.toString() + detail);
}

// Runs one step; a failure goes to `failed` and the answer is false.
template <class F>
bool attempt(F&& f, const Failure& failed)
{
    // A PlatformError is passed on with its own number, while other standard exceptions get the
    // general one. Anything not derived from these leaves the function.
    try {
        std::forward<F>(f)();
        return true;
    } catch (const platform::PlatformError& e) {
        failed(e);
    } catch (const std::exception& e) {
        failed(platform::PlatformError(platform::errnum::Fail, QString(), QString::fromLocal8Bit(e.what())));
    }
    return false;
}

// A target by its folder's identity and its name.
QString identityKey(const QString& path)
{
    // The same folder reached through a link gives the same key, device:inode/name.
    const QFileInfo info(path);
    return folderIdentity(info.path()) + u'/' + info.fileName();
}

QString quoted(const QByteArray& bytes)
{
    QString text = platform::fromAnsi(bytes.left(kQuotedBytes));
    for (QChar& ch : text) {
        // Line breaks and other control characters become "?", so the quote stays on one line.
        if (ch.unicode() < 0x20)
            ch = u'?';
    }
    return u'"' + text + (bytes.size() > kQuotedBytes ? QStringLiteral("...\"") : QStringLiteral("\""));
}

std::int64_t announcedSize(const QByteArray& sizeText)
{
    const std::optional<double> number = common::leadingNumber(platform::fromAnsi(sizeText));
    if (!number)
        refuse(errors::TypeMismatch, texts::SizeNoNumber, quoted(sizeText));
    const std::int64_t size = roundHalfEven(*number);
    // The checks see the rounded number: -0.5 has become 0 and passes, while 2147483647.5 has
    // become 2147483648 and is too large.
    if (size < 0)
        refuse(errors::Overflow, texts::SizeNegative, quoted(sizeText));
    if (size > kMaxSize)
        refuse(errors::Overflow, texts::SizeTooLarge, quoted(sizeText));
    return size;
}

// Opens the slot's file from a complete header; throws what refuses the upload.
void openUpload(TransferRecord& slot, const QByteArray& sizeText, const QByteArray& nameText,
                const ReceptionContext& context)
{
    const std::int64_t size = announcedSize(sizeText);
    // With an empty folder the target would be the bare name, relative to the working directory.
    if (slot.SavePath.isEmpty())
        refuse(errors::PathNotFound, texts::NoSaveFolder, quoted(nameText));
    const QString name = lastPathComponent(platform::fromAnsi(nameText));
    const QString why = nameRefusal(name, slot.SavePath, context.appFolder, context.ownFiles);
    if (!why.isEmpty())
        refuse(errors::BadFileName, texts::NameRefused, quoted(nameText) + QStringLiteral(" (") + why + u')');

    // The folder is made before the name is claimed, so that the claim's key holds its device and
    // inode and not just its spelling. If it is still missing, UploadFile::create throws below.
    if (!platform::folderExists(slot.SavePath))
        common::MakeDirectory(context.window, slot.SavePath);  // records its own failure
    const QString target = slot.SavePath + name;
    if (!context.namesInUse->claim(target))
        refuse(errors::PermissionDenied, texts::NameInUse, target);
    try {
        slot.FileNumber = UploadFile::create(slot.SavePath, name);
    } catch (...) {
        // Without a file in the slot endTransfer() would not release the name, and it would stay
        // taken.
        context.namesInUse->release(target);
        throw;
    }
    slot.FileName = name;
    slot.FileSize = size;
}

// Bytes after the header, cut at the announced size; Complete once they are all stored.
BlockOutcome store(TransferRecord& slot, const char* data, qsizetype size, const ReceptionContext& context)
{
    const std::int64_t due = slot.FileSize - slot.Received;
    // With 10 bytes announced, 8 received and a block of 5, 2 are written and the other 3 are
    // dropped. An announced size of 0 takes nothing and goes straight to the commit.
    const qsizetype taken = qsizetype(std::min<std::int64_t>(size, due));
    if (taken > 0) {
        slot.FileNumber->write(data, taken);
        slot.Received += taken;
    }
    if (slot.Received < slot.FileSize)
        return BlockOutcome::Continue;
    // The name is released after the commit, so no other slot can claim it before the file is in
    // place. If the commit throws, the claim stays until endTransfer().
    slot.FileNumber->commit();
    context.namesInUse->release(slot.FileNumber->targetPath());
    return BlockOutcome::Complete;
}

}  // namespace

bool NamesInUse::claim(const QString& path)
{
    const QString key = identityKey(path);
    // The key catches another spelling of the same target. The path catches the same spelling
    // after its folder's identity changed, where a second entry would overwrite the first and
    // leave its key behind.
    if (m_keys.contains(key) || m_keyOfPath.contains(path))
        return false;
    m_keys.insert(key);
    m_keyOfPath.insert(path, key);
    return true;
}

void NamesInUse::release(const QString& path)
{
    // The key stored at the claim is used, because the folder may have another identity by now. A
    // path that was never claimed gives an empty key and changes nothing.
    m_keys.remove(m_keyOfPath.take(path));
}

BlockOutcome takeBlock(TransferRecord& slot, const QByteArray& block, const ReceptionContext& context,
                       const Failure& failed)
{
    if (slot.headerRead) {
        // Bytes of a slot whose file is stored or gone are never written anywhere.
        if (!slot.FileNumber || slot.FileNumber->committed())
            return BlockOutcome::Complete;
        // The answer when the step throws, since the assignment is then not reached.
        BlockOutcome outcome = BlockOutcome::Refused;
        attempt([&] { outcome = store(slot, block.constData(), block.size(), context); }, failed);
        return outcome;
    }

    // A header may arrive in pieces: gather it up to its bound.
    slot.headerBytes += block;
    const QByteArray& gathered = slot.headerBytes;
    const qsizetype comma = gathered.indexOf(',');
    // In "5,a.txt:hello" the comma is at 1 and the colon at 7, so the name is the 5 bytes from 2
    // and the data the 5 bytes from 8.
    const qsizetype colon = comma < 0 ? -1 : gathered.indexOf(':', comma + 1);
    const qsizetype firstColon = gathered.indexOf(':');
    BlockOutcome outcome = BlockOutcome::Refused;
    attempt(
        [&] {
            // A colon before the comma can never become a header, so it is refused without waiting
            // for more bytes.
            if (firstColon >= 0 && (comma < 0 || firstColon < comma))
                refuse(errors::BadFileName, texts::HeaderMalformed, quoted(gathered));
            // The bound applies to the bytes before the colon; data behind it in the same block
            // may be longer.
            if ((colon < 0 && gathered.size() > layout::kMaxHeaderBytes) || colon >= layout::kMaxHeaderBytes)
                refuse(errors::BadFileName, texts::HeaderTooLong, quoted(gathered));
            if (colon < 0) {
                outcome = BlockOutcome::Continue;
                return;
            }
            openUpload(slot, gathered.left(comma), gathered.mid(comma + 1, colon - comma - 1), context);
            // Set between the two steps: if the file could not be opened the header does not count
            // as read, but if storing fails it does.
            slot.headerRead = true;
            outcome = store(slot, gathered.constData() + colon + 1, gathered.size() - colon - 1, context);
        },
        failed);
    // Cleared only now, because gathered refers to these bytes and store() reads the data out of
    // them.
    if (slot.headerRead)
        slot.headerBytes.clear();
    return outcome;
}

void endTransfer(TransferRecord& slot, NamesInUse& namesInUse)
{
    if (slot.FileNumber) {
        // A committed upload gave its name back in store(), and another slot may have claimed it
        // since; a second release would take it from that slot.
        if (!slot.FileNumber->committed())
            namesInUse.release(slot.FileNumber->targetPath());
        slot.FileNumber->discard();
    }
    // Clears the save folder and the peer too, so both have to be set again for the next
    // connection.
    slot = TransferRecord{};
}

}  // namespace recvagent
