#!/usr/bin/env python3
"""A local stand-in for the vendor's news endpoint.

Answers POST /news/na.php with the form field rt=0 in the news reply format: base64 of the
UTF-8 text "OK", then "|*|" and one record per item, nine fields separated by "[|]"
(ID, Extra1, IconIndex, Title, Link, NewsDate, NewsTime, Extra7, Extra8).

    news_endpoint.py [--host 127.0.0.1] [--port 8765] [--error TEXT] [--items FILE]

--error answers with TEXT instead of the news (how the endpoint reports its own errors);
--items reads the records from FILE, one record a line, fields separated by "[|]".
Anything else is answered with 404.
"""
import argparse
import base64
import http.server
import sys

NEWS_PATH = "/news/na.php"

ITEMS = [
    ["101", "", "0", "نسخه ۲.۹.۸ نرم افزار مدیریت کافی نت منتشر شد", "https://example.com/news/101",
     "1405/09/27", "10:30", "", ""],
    ["102", "", "3", "یادآوری: تمدید مجوز سالانه تا پایان آذر ماه", "https://example.com/news/102",
     "1405/09/25", "18:05", "", ""],
    ["103", "", "29", "تخفیف ویژه برای کافی نت های تازه تاسیس", "https://example.com/news/103",
     "1405/09/20", "09:15", "", ""],
    ["104", "", "15", "پشتیبانی از طریق پست الکترونیکی فعال شد", "https://example.com/news/104",
     "1405/09/18", "12:00", "", ""],
    ["105", "", "-1", "راهنمای پشتیبان گیری از بانک اطلاعاتی", "https://example.com/news/105",
     "1405/09/11", "16:45", "", ""],
    ["106", "", "35", "گزارش فروش ماهانه در نسخه جدید", "https://example.com/news/106",
     "1405/09/02", "08:20", "", ""],
]


def news_text(items):
    return "|*|".join(["OK"] + ["[|]".join(fields) for fields in items])


class Handler(http.server.BaseHTTPRequestHandler):
    reply_text = ""

    def do_POST(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(min(length, 4096))
        if self.path != NEWS_PATH or body != b"rt=0":
            self.send_error(404)
            return
        self.answer(200, base64.b64encode(self.reply_text.encode("utf-8")))

    def do_GET(self):
        self.send_error(404)

    def answer(self, status, payload):
        self.send_response(status)
        self.send_header("Content-Type", "text/html; charset=UTF-8")
        self.send_header("Content-Length", str(len(payload)))
        self.end_headers()
        self.wfile.write(payload)

    def log_message(self, fmt, *args):
        sys.stderr.write("news endpoint: " + (fmt % args) + "\n")


def main():
    parser = argparse.ArgumentParser(description="Local stand-in for the news endpoint")
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=8765)
    parser.add_argument("--error", help="answer with this text instead of the news")
    parser.add_argument("--items", help="a file of records, one a line, fields separated by [|]")
    args = parser.parse_args()

    items = ITEMS
    if args.items:
        with open(args.items, encoding="utf-8") as f:
            items = [line.rstrip("\n").split("[|]") for line in f if line.strip()]
    Handler.reply_text = args.error if args.error is not None else news_text(items)

    server = http.server.ThreadingHTTPServer((args.host, args.port), Handler)
    print(f"news endpoint: http://{args.host}:{server.server_port}{NEWS_PATH}", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
