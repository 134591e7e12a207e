# The database converter in the demo server folder (sourced by tools/run.sh).
build_targets DrevikDadirRovuDBConverter ConverterDemoDrive make_sample_db
# Afresh, so that every run converts into the same current database.
"$top/tools/make-demo.sh" --fresh "$build" "$demo"
run_driven Converter "$demo/Rovu/Converter/DrevikDadirRovuDBConverter"
