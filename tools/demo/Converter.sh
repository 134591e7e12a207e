# The database converter in the demo server folder (sourced by tools/run.sh).
build_targets DrevikDadirRovuDBConverter make_sample_db
"$top/tools/make-demo.sh" "$build" "$demo"
run_window Converter "$demo/Rovu/Converter/DrevikDadirRovuDBConverter"
