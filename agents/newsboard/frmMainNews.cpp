// The refresh: the news request and the filling of the list.
#include "agents/newsboard/frmMain.h"

#include "agents/newsboard/StringGrid.h"
#include "agents/newsboard/frmMainLayout.h"
#include "agents/newsboard/frmMainTexts.h"
#include "agents/newsboard/uCommunication.h"
#include "agents/newsboard/uStringFuncs.h"

#include "common/Trim.h"
#include "platform/forms/MessagePump.h"

#include <QScopeGuard>

namespace newsboard {

void frmMain::FillNews()
{
    // The window handles its messages while the request waits, so a tick may arrive meanwhile:
    // it is dropped, never a second request.
    if (m_refreshing || m_ending)
        return;
    m_refreshing = true;
    const auto done = qScopeGuard([this] { m_refreshing = false; });

    setStatus(texts::PleaseWait.toString(), false, mtInformation, false);
    platform::pumpMessages();
    GW->setEnabled(false);
    const QString reply = common::trimControl(GetNews(*NewsHttp, m_services.newsUrl));
    if (m_ending)
        return;

    // No row keeps a title or link of an earlier list.
    GW->setRowCountWithHeader(2);
    GW->clearContents();
    if (CopyLeft(reply, 2) != u"OK") {
        setStatus(reply, true, mtError, true);
    } else {
        const QStringList pieces = SplitPieces(reply, PieceSeparator.toString());
        GW->setRowCountWithHeader(static_cast<int>(pieces.size()));
        for (int i = 1; i < pieces.size(); ++i) {
            if (const auto cells = NewsRowCells(pieces[i], i))
                for (int col = 0; col < NewsColumns; ++col)
                    GW->setCell(col, i, (*cells)[col]);
        }
        GW->setEnabled(true);
        // Taken out of use, the list lost the focus; it is the window's only control for keys.
        GW->setFocus(Qt::OtherFocusReason);
        if (GW->rowCount() > 0 && GW->currentRow() < 0)
            GW->setCurrentCell(0, layout::ColTitle);
        setStatus(QString(), false, mtInformation, false);
    }
    GW->viewport()->update();
}

}  // namespace newsboard
