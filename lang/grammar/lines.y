/* One line, or lines each ended by ";". Used by the equation bar and form. */
@tokens@
%start translation_unit
%%
translation_unit
	: one_line
	| multiple_lines
	;

one_line
	: assignment_expr
	;

multiple_lines
	: one_line SEMICOLON
	| multiple_lines one_line SEMICOLON
	;

@expression@
%%
