#include "transfer/recvagent/UploadReception.h"

#include "transfer/recvagent/LeadingNumber.h"
#include "transfer/recvagent/UploadName.h"
#include "transfer/recvagent/frmFileReciverLayout.h"
#include "transfer/recvagent/frmFileReciverTexts.h"

#include "common/Trap.h"
#include "common/Val.h"
#include "common/modDirectory.h"
#include "platform/PlatformError.h"
#include "platform/win/CodePage.h"
#include "platform/win/Paths.h"

#include <QDir>

#include <algorithm>
#include <limits>

namespace recvagent {
namespace {

constexpr std::int64_t kMaxSize = std::numeric_limits<std::int32_t>::max();
constexpr qsizetype kQuotedBytes = 64;  // of a refused header, enough to recognise it in the log

[[noreturn]] void refuse(int number, const char* description, const QString& detail)
{
    throw platform::PlatformError(number, QStringLiteral("RecvAgent"), QLatin1String(description) + detail);
}

QString quoted(const QByteArray& bytes)
{
    QString text = platform::fromAnsi(bytes.left(kQuotedBytes));
    for (QChar& ch : text) {
        if (ch.unicode() < 0x20)
            ch = u'?';
    }
    return u'"' + text + (bytes.size() > kQuotedBytes ? QStringLiteral("...\"") : QStringLiteral("\""));
}

std::int64_t announcedSize(const QByteArray& sizeText)
{
    const std::optional<double> number = common::leadingNumber(platform::fromAnsi(sizeText));
    if (!number)
        refuse(texts::kErrTypeMismatch, texts::kSizeNoNumber, quoted(sizeText));
    const std::int64_t size = roundHalfEven(*number);
    if (size < 0)
        refuse(texts::kErrOverflow, texts::kSizeNegative, quoted(sizeText));
    if (size > kMaxSize)
        refuse(texts::kErrOverflow, texts::kSizeTooLarge, quoted(sizeText));
    return size;
}

// Opens the slot's file from a complete header; throws what refuses the upload.
void openUpload(TransferRecord& slot, const QByteArray& sizeText, const QByteArray& nameText,
                const ReceptionContext& context)
{
    const std::int64_t size = announcedSize(sizeText);
    const QString name = lastPathComponent(platform::fromAnsi(nameText));
    const QString why = nameRefusal(name, slot.SavePath, context.appFolder, context.ownFiles);
    if (!why.isEmpty())
        refuse(texts::kErrBadFileName, texts::kNameRefused, quoted(nameText) + QStringLiteral(" (") + why + u')');

    if (!platform::folderExists(slot.SavePath))
        common::MakeDirectory(context.window, slot.SavePath);  // records its own failure
    const QString target = slot.SavePath + name;
    if (!context.namesInUse->claim(target))
        refuse(texts::kErrPermissionDenied, texts::kNameInUse, target);
    try {
        slot.FileNumber = UploadFile::create(slot.SavePath, name);
    } catch (...) {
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
    const qsizetype taken = qsizetype(std::min<std::int64_t>(size, due));
    if (taken > 0) {
        slot.FileNumber->write(data, taken);
        slot.Received += taken;
    }
    if (slot.Received < slot.FileSize)
        return BlockOutcome::Continue;
    slot.FileNumber->commit();
    context.namesInUse->release(slot.FileNumber->targetPath());
    return BlockOutcome::Complete;
}

}  // namespace

bool NamesInUse::claim(const QString& path)
{
    const QString key = QDir::cleanPath(path);
    if (m_paths.contains(key))
        return false;
    m_paths.insert(key);
    return true;
}

void NamesInUse::release(const QString& path)
{
    m_paths.remove(QDir::cleanPath(path));
}

BlockOutcome takeBlock(TransferRecord& slot, const QByteArray& block, const ReceptionContext& context,
                       common::Trap& trap)
{
    if (slot.headerRead) {
        // Bytes of a slot whose file is stored or gone are never written anywhere.
        if (!slot.FileNumber || slot.FileNumber->committed())
            return BlockOutcome::Complete;
        BlockOutcome outcome = BlockOutcome::Refused;
        trap.step([&] { outcome = store(slot, block.constData(), block.size(), context); });
        return outcome;
    }

    // A header may arrive in pieces: gather it up to its bound.
    slot.headerBytes += block;
    const QByteArray& gathered = slot.headerBytes;
    const qsizetype comma = gathered.indexOf(',');
    const qsizetype colon = comma < 0 ? -1 : gathered.indexOf(':', comma + 1);
    const qsizetype firstColon = gathered.indexOf(':');
    BlockOutcome outcome = BlockOutcome::Refused;
    trap.step([&] {
        if (firstColon >= 0 && (comma < 0 || firstColon < comma))
            refuse(texts::kErrBadFileName, texts::kHeaderMalformed, quoted(gathered));
        if ((colon < 0 && gathered.size() > layout::kMaxHeaderBytes) || colon >= layout::kMaxHeaderBytes)
            refuse(texts::kErrBadFileName, texts::kHeaderTooLong, quoted(gathered));
        if (colon < 0) {
            outcome = BlockOutcome::Continue;
            return;
        }
        openUpload(slot, gathered.left(comma), gathered.mid(comma + 1, colon - comma - 1), context);
        slot.headerRead = true;
        outcome = store(slot, gathered.constData() + colon + 1, gathered.size() - colon - 1, context);
    });
    if (slot.headerRead)
        slot.headerBytes.clear();
    return outcome;
}

void endTransfer(TransferRecord& slot, NamesInUse& namesInUse)
{
    if (slot.FileNumber) {
        if (!slot.FileNumber->committed())
            namesInUse.release(slot.FileNumber->targetPath());
        slot.FileNumber->discard();
    }
    slot = TransferRecord{};
}

}  // namespace recvagent
