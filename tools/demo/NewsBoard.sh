# NewsBoard against the local news endpoint stand-in (sourced by tools/run.sh).
# The news host is fixed when NewsBoard is built, so the demo builds it once more, in a build
# folder of its own whose ROVU_NEWS_HOST is the stand-in's address; the program itself has no
# way to be pointed elsewhere at run time.
news_port="${ROVU_NEWS_DEMO_PORT:-18765}"
news_build="$top/build-newsdemo"

build_targets make_sample_db
"$top/tools/make-demo.sh" "$build" "$demo"
cmake -S "$top" -B "$news_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF \
    -DROVU_NEWS_HOST="127.0.0.1:$news_port" >/dev/null
cmake --build "$news_build" --parallel --target NewsBoard NewsBoardDemoDrive
cp -f -- "$news_build/agents/newsboard/NewsBoard" "$demo/Rovu/NewsBoard"
news_token="$(sed -n 's/^ROVU_NEWSBOARD_TOKEN:STRING=//p' "$news_build/CMakeCache.txt")"

python3 "$top/tools/newsendpoint/news_endpoint.py" --port "$news_port" &
news_endpoint=$!
trap 'kill "$news_endpoint" 2>/dev/null || true' EXIT
for _ in $(seq 50); do
    nc -z 127.0.0.1 "$news_port" 2>/dev/null && break
    kill -0 "$news_endpoint" 2>/dev/null || { echo "NewsBoard demo: the news endpoint did not start (port $news_port in use? set ROVU_NEWS_DEMO_PORT)" >&2; exit 1; }
    sleep 0.1
done

echo "NewsBoard runs in $demo/Rovu; it ends when you close it or create $demo/Rovu/BoardEnd.dll"
driver_build="$news_build" run_driven NewsBoard "$demo/Rovu/NewsBoard" "$news_token"
