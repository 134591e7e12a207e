# The database converter in the demo server folder (sourced by tools/run.sh).
build_targets DrevikDadirRovuDBConverter ConverterDemoDrive make_sample_db
"$top/tools/make-demo.sh" "$build" "$demo"
run_driven Converter "$demo/Rovu/Converter/DrevikDadirRovuDBConverter"
