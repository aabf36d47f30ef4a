/* One or more script declarations: script (formals) { statements }. */
@tokens@
%start translation_unit
%%
translation_unit
	: function_decln
	| translation_unit function_decln
	;

function_decln
	: SCRIPT id_decln compound_stmt
	;

id_decln
	: OPEN_PAREN id_list CLOSE_PAREN
	| OPEN_PAREN CLOSE_PAREN
	;

@id_list@
@stmt_kinds@
@stmt_blocks@
iter_stmt
	: stmt
	;

@stmt_control@
@expression@
%%
