/*
 * Starts the news board with the host compiled in as ROVU_NEWS_HOST, which must be a string
 * literal.
 */
#include "agents/newsboard/NewsBoardMain.h"

int main(int argc, char** argv)
{
    return newsboard::RunNewsBoard(argc, argv, QStringLiteral(ROVU_NEWS_HOST));
}
