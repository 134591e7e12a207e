# NewsBoard against the local news endpoint stand-in (sourced by tools/run.sh), on port 18765 or
# ROVU_NEWS_DEMO_PORT (0: a free one).
# The news host is fixed when NewsBoard is built, so the demo builds it once more, in a build
# folder of its own whose ROVU_NEWS_HOST is the stand-in's address; the program itself has no
# way to be pointed elsewhere at run time. ROVU_NEWS_DEMO_BUILD names that folder in place of
# build-newsdemo/.
news_port="${ROVU_NEWS_DEMO_PORT:-18765}"
news_build="${ROVU_NEWS_DEMO_BUILD:-$top/build-newsdemo}"

build_targets make_sample_db
"$top/tools/make-demo.sh" "$build" "$demo"

# The stand-in first, so that its port is held while NewsBoard is built for it; port 0 takes a
# free one. It writes the address it listens on once it does.
news_address="$demo/news-endpoint.address"
rm -f -- "$news_address"
python3 "$top/tools/newsendpoint/news_endpoint.py" --port "$news_port" >"$news_address" &
news_endpoint=$!
trap 'kill "$news_endpoint" 2>/dev/null || true' EXIT
listening=""
for _ in $(seq 100); do
    listening="$(sed -n 's|^news endpoint: http://127\.0\.0\.1:\([0-9]*\)/.*|\1|p' "$news_address")"
    [ -n "$listening" ] && break
    kill -0 "$news_endpoint" 2>/dev/null || break
    sleep 0.1
done
if [ -z "$listening" ]; then
    echo "NewsBoard demo: the news endpoint did not start (port $news_port in use? set ROVU_NEWS_DEMO_PORT, 0 for a free one)" >&2
    exit "$demo_not_started"
fi
news_port="$listening"

cmake -S "$top" -B "$news_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF \
    -DROVU_NEWS_HOST="127.0.0.1:$news_port" >/dev/null
build_targets_in "$news_build" NewsBoard NewsBoardDemoDrive
cp -f -- "$news_build/agents/newsboard/NewsBoard" "$demo/Rovu/NewsBoard"
news_token="$(sed -n 's/^ROVU_NEWSBOARD_TOKEN:STRING=//p' "$news_build/CMakeCache.txt")"

echo "NewsBoard runs in $demo/Rovu against the news endpoint on port $news_port; it ends when you close it or create $demo/Rovu/BoardEnd.dll"
driver_build="$news_build" run_driven NewsBoard "$demo/Rovu/NewsBoard" "$news_token"
